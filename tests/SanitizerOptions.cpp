// Sanitizer defaults for the test binaries (ASAN_OPTIONS still overrides them). LeakSanitizer's
// tracking of thread-local storage handed out by __tls_get_addr misreads that of the GL driver,
// which is loaded at run time, and crashes at exit; leaks are still looked for from the stacks,
// globals and static thread-local storage.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
