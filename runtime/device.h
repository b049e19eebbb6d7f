// Printer connections at the byte level: send one byte to unit n of a
// parallel or serial connection, or to the standard printer device, and say
// whether it was accepted. Unit n is /dev/lp<n> (or /dev/usb/lp<n> where
// the first does not exist) for parallel, /dev/ttyS<n> for serial; the
// standard printer device is what parallel unit 0 is. The environment can
// name each connection's device instead (PENDREL_LPT1.., PENDREL_COM1..,
// PENDREL_PRN): a device or file path, or socket://HOST:PORT for a printer
// that takes raw jobs over TCP.
//
// A connection opens on its first byte and stays open; after a failure the
// next send opens it again. A terminal device gets its output processing
// turned off so every byte reaches the printer unchanged; its speed and
// framing are left as they are. SIGPIPE is ignored once a connection opens,
// so a vanished reader shows as a failed write.
#pragma once

enum class DeviceKind { Parallel, Serial, Standard };

enum class DeviceStatus {
  Accepted,
  NotReady,  // cannot open or connect, the write failed, or no room in time
};

// Parallel and serial sends wait at most a short time-out; the standard
// device waits for as long as the device is open and takes no byte.
DeviceStatus deviceSend(DeviceKind kind, int unit, int byte);

// The device the connection goes to now, for messages.
const char* deviceTarget(DeviceKind kind, int unit);

// Why the last send to the connection was not accepted (for messages).
const char* deviceProblem(DeviceKind kind, int unit);

// Closes every open connection (tests; the end of the program closes them).
void deviceCloseAll();
