/* Port output for the relay board: the entry points the program binds.
 *
 * The program loads this library by name at start-up and looks up "Out32",
 * then, if the library has it, "PortDescription". Where the writes go (a
 * ppdev parallel port or the simulated board) and whether they are traced is
 * chosen from the environment when the library is loaded; see
 * inpout32/README.md. */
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
 * a failure is not returned but reported once on stderr and counted in the
 * description. Safe to call from any thread. */
INPOUT32_EXPORT void Out32(short PortAddress, short Data);

/* The type of Out32, for callers that look it up with dlsym(). */
typedef void (*Out32Function)(short PortAddress, short Data);

/* What the writes reach. */
enum Inpout32Backend {
    INPOUT32_BACKEND_PORT = 0, /* a parallel port, through ppdev */
    INPOUT32_BACKEND_SIMULATED = 1 /* the simulated board: no relay moves */
};

/* Why the board is simulated. */
enum Inpout32Reason {
    INPOUT32_REASON_NONE = 0, /* not simulated: a port is driven */
    INPOUT32_REASON_ASKED = 1, /* INPOUT32_PORT=sim */
    INPOUT32_REASON_NO_PORT = 2, /* INPOUT32_PORT unset and no port there */
    INPOUT32_REASON_DEVICE_MISSING = 3, /* the port asked for does not exist */
    INPOUT32_REASON_DEVICE_BUSY = 4, /* another program or driver has the port */
    INPOUT32_REASON_CLAIM_REFUSED = 5, /* the port exists, the kernel refused the claim */
    INPOUT32_REASON_NO_ACCESS = 6, /* no permission to open the device */
    INPOUT32_REASON_BAD_SETTING = 7, /* INPOUT32_PORT is not understood */
    INPOUT32_REASON_SETUP_FAILED = 8 /* the library could not set itself up; writes are dropped */
};

/* The backend in use and why, as PortDescription fills it in. Texts are
 * NUL-terminated, in English, cut to fit. */
typedef struct Inpout32Description {
    int backend; /* enum Inpout32Backend */
    int reason; /* enum Inpout32Reason */
    int shared; /* 1: the port is claimed without exclusive use (another driver, e.g. lp, is on it) */
    unsigned writeFailures; /* data and control writes that the port refused so far */
    char device[256]; /* the device driven or tried ("/dev/parport0"); "" when none */
    char detail[512]; /* why, as in the library's line on stderr */
    char writeError[256]; /* the first refused write ("data write to /dev/parport0: ..."); "" when none */
} Inpout32Description;

/* Fills *Description. Size is sizeof(Inpout32Description) as the caller
 * knows it: a larger structure of a later version is filled as far as this
 * library knows it and the rest set to zero. Returns 0, or -1 (and writes
 * nothing) when Description is null or Size is smaller than this version's
 * structure. Safe to call from any thread, at any time while the library is
 * loaded; the write failures grow as writes fail. */
INPOUT32_EXPORT int PortDescription(Inpout32Description *Description, int Size);

/* The type of PortDescription, for callers that look it up with dlsym(). */
typedef int (*PortDescriptionFunction)(Inpout32Description *Description, int Size);

#ifdef __cplusplus
}
#endif

#endif /* INPOUT32_H */
