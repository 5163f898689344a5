// The send job: what the encode job would write, played on an output device.
#ifndef QZ_HOST_SEND_JOB_H
#define QZ_HOST_SEND_JOB_H

#include <string>

#include "host/core/bound_module.h"
#include "host/core/job_ui.h"
#include "host/core/messages.h"
#include "platform/audio/audio_system.h"

namespace qz::bench {

// Samples handed to the device at a time: a tenth of a second.
inline constexpr int kSendPieceSamples = 800;

// Plays the signal of `text` (lead-in, text, tail) on `output` and returns
// once its last sample has been played. Ignored without an encoder or a text.
// A device that stops taking audio is reported through `messages` and gives
// Failed; KeepGoing, asked between pieces of kSendPieceSamples, can end it
// early (Ended).
JobResult RunSendJob(BoundModule& module, audio::PlaybackStream& output, const std::u16string& text,
                     JobUi& ui, MessageSink& messages);

}  // namespace qz::bench

#endif
