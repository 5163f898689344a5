// Inside the audio library: whether a stream's closing was left hanging in a
// thread of its own (the sound library then is not shut down).
#ifndef QZ_PLATFORM_AUDIO_STREAM_TEARDOWN_H
#define QZ_PLATFORM_AUDIO_STREAM_TEARDOWN_H

namespace qz::audio {

bool StreamsAbandoned();

}  // namespace qz::audio

#endif
