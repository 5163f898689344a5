/*
 * Turns named integers into the settings record and back, reaching the store only through the
 * caller's reader or writer, so the same rules serve the registry and a test's map.
 */
#include "module/interface/settings.h"

#include "module/speed/speed.h"

RttySettings ReadRttySettings(const StoredIntReader& read) {
  RttySettings s;
  s.baud = read("Baud", qzspeed::kDefaultBaudCode);
  s.polarity = read("Polarity", 1) == 1;
  s.reverse = read("Reverse", 0) == 1;
  s.twiddle = read("Twiddle", 0) == 1;
  s.twiddle2 = read("Twiddle2", 1) == 1;
  // Twiddle 1 stored alone also ends here, since a missing Twiddle2 reads as 1.
  if (s.twiddle && s.twiddle2) s.twiddle = false;  // LTRS frames win
  s.bits = read("Bits", 5);
  s.gain = read("Gain", 0);
  s.country = read("Country", 0);
  s.decoder = read("Decoder", 0) == 1 ? RxDecoder::kWeak : RxDecoder::kEngine;
  s.unshiftOnSpace = read("UnshiftOnSpace", 0) == 1;
  s.squelch = read("Squelch", 1) == 1;
  return s;
}

void WriteRttySettings(const RttySettings& s, const StoredIntWriter& write) {
  // Results of write are ignored: a refused value does not stop the later ones.
  write("Baud", s.baud);
  write("Polarity", s.polarity ? 1 : 0);
  write("Reverse", s.reverse ? 1 : 0);
  write("Twiddle", s.twiddle ? 1 : 0);
  write("Twiddle2", s.twiddle2 ? 1 : 0);
  write("Bits", s.bits);
  write("Gain", s.gain);
  write("Country", s.country);
  write("Decoder", static_cast<int32_t>(s.decoder));
  write("UnshiftOnSpace", s.unshiftOnSpace ? 1 : 0);
  write("Squelch", s.squelch ? 1 : 0);
}
