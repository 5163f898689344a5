// The receive path: gain, sample history, character queues and their drains.
#ifndef QZ_RX_RECEIVE_PATH_H
#define QZ_RX_RECEIVE_PATH_H

// The engine's two character receivers (installed by InitQZMode).
void OnWordReceived(unsigned value);
void OnByteReceived(unsigned value);

#endif
