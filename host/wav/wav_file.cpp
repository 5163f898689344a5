// WAV writer and reader (placeholder).
