/* Port output for the relay board: the one entry point the program binds.
 *
 * The program loads this library by name at start-up and looks up "Out32".
 * Where the writes go (a ppdev parallel port or the simulated board) and
 * whether they are traced is chosen from the environment when the library
 * is loaded; see inpout32/README.md. */
#ifndef INPOUT32_H
#define INPOUT32_H

#if defined(__GNUC__)
#define INPOUT32_EXPORT __attribute__((visibility("default")))
#else
#define INPOUT32_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Outputs Data at I/O address PortAddress: 888 is the data register and 890
 * the control register of the chosen port. Other addresses are traced and
 * otherwise ignored. Returns when the value has been handed to the port;
 * never reports a failure. Safe to call from any thread. */
INPOUT32_EXPORT void Out32(short PortAddress, short Data);

/* The type of Out32, for callers that look it up with dlsym(). */
typedef void (*Out32Function)(short PortAddress, short Data);

#ifdef __cplusplus
}
#endif

#endif /* INPOUT32_H */
