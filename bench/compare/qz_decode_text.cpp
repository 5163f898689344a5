// qz_decode_text [--reference | --fast] FILE.wav
//
// Decodes a WAV file with the module's receiver and its default settings and
// writes the text to standard output as UTF-8, the way `qzbench decode` does:
// blocks of 8000 samples, at most 4096 characters per call, each piece up to
// its first zero character, and after each "data" chunk the drain calls until
// one returns nothing. --reference runs the reference engine one
// ProcessSample per sample, the oracle for qzbench's text; --fast (the
// default) runs the receive path the module uses. Without Qt or a module to
// load, its run time is the decoder's own.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "host/core/wav/wav_file.h"
#include "module/coding/baudot.h"
#include "module/interface/settings.h"
#include "module/rx/char_queues.h"
#include "module/rx/engine/demod.h"
#include "module/rx/fast/fast_demod_pool.h"
#include "module/rx/receive_path.h"
#include "platform/files/files.h"

namespace {

constexpr int kBlockBytes = 16000;
constexpr int kTextCapacity = 4096;

void AppendUtf8(const char16_t* text, int count, std::string* out) {
  for (int i = 0; i < count; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (c >> 18)));
      out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

class Decoder {
 public:
  explicit Decoder(bool reference) : reference_(reference) {
    settings_ = ReadRttySettings([](const char*, int32_t fallback) { return fallback; });
    // Wired and set as the module wires and sets its engine.
    engine_.SetCallbacks(&CharQueues::PushWordTo, &CharQueues::PushByteTo, &queues_);
    engine_.Reset();
    engine_.SetReverse(settings_.reverse);
    engine_.SetPolarity(settings_.polarity);
    engine_.SetDataBits(settings_.bits);
    engine_.SetBaud(settings_.baud);
  }

  // One call: the samples, then what the queue gives up, to its first zero.
  int Call(const int16_t* samples, int count, std::string* out) {
    if (reference_) {
      const int shift = GainShift(settings_.gain);
      for (int i = 0; i < count; ++i) {
        history_.ring[static_cast<size_t>(history_.index)] =
            ApplyGain(samples[i], settings_.gain, shift);
        engine_.ProcessSample(history_.ring.data(), history_.index);
        if (++history_.index >= engine_.PreFilterLength()) history_.index = 0;
      }
    } else {
      FeedSamples(history_, &engine_, &pool_, samples, count, settings_.gain);
    }
    char16_t text[kTextCapacity];
    const CharQueues::Conversion conversion{settings_.country, settings_.unshiftOnSpace, shift_};
    const int n = queues_.Drain(settings_.bits, conversion, text, kTextCapacity);
    const int shown = static_cast<int>(std::find(text, text + n, u'\0') - text);
    AppendUtf8(text, shown, out);
    return n;
  }

 private:
  bool reference_;
  RttySettings settings_;
  CRttyDemod engine_;
  SampleHistory history_;
  CharQueues queues_;
  rxfast::LazyDecodePool pool_;
  Shift shift_ = Shift::Letters;
};

}  // namespace

int main(int argc, char** argv) {
  bool reference = false;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--reference") {
      reference = true;
    } else if (a == "--fast") {
      reference = false;
    } else {
      path = a;
    }
  }
  if (path.empty()) {
    std::fprintf(stderr, "usage: qz_decode_text [--reference | --fast] FILE.wav\n");
    return 2;
  }
  std::string error;
  qz::files::File file = qz::files::OpenForReading(path, &error);
  if (!file) {
    std::fprintf(stderr, "qz_decode_text: %s\n", error.c_str());
    return 1;
  }

  Decoder decoder(reference);
  std::string text;
  qz::wav::Reader reader(file.get());
  static uint8_t bytes[kBlockBytes];
  static int16_t samples[kBlockBytes / 2];
  for (;;) {
    const qz::wav::WalkStep step = reader.Next();
    if (step.event == qz::wav::WalkEvent::Refused) {
      std::fprintf(stderr, "qz_decode_text: %s\n", step.message.c_str());
      return 1;
    }
    if (step.event != qz::wav::WalkEvent::Data) break;
    for (uint32_t left = step.dataSize; left > 0;) {
      const size_t got = std::fread(bytes, 1, std::min<uint32_t>(left, kBlockBytes), file.get());
      if (got == 0) break;
      left -= static_cast<uint32_t>(got);
      const int n = static_cast<int>(got / 2);
      for (int k = 0; k < n; ++k) {
        samples[k] = static_cast<int16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
      }
      decoder.Call(samples, n, &text);
    }
    while (decoder.Call(nullptr, 0, &text) > 0) {
    }
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
