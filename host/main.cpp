// tessary: the Apple II Plus / Apple IIe machine host. It takes no arguments;
// everything comes from tessary.ini in the current directory.
#include "host/output.h"
#include "host/startup.h"

int main() {
    // 0 after a normal run, 128 + the signal's number after one ended by
    // SIGINT, SIGTERM or SIGHUP; -1 (no usable console or CPU) leaves the
    // process with status 255.
    int status = run_tessary();
    output_finish();
    return status;
}
