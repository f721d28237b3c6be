// An instrumented fuzz target's leak checker reads the project's suppressions however the target is
// started, by the corpus replay or by hand for a campaign. Without them a target that lays text out
// stops at its first input: fontconfig, whose caches Pango fills once per process, holds its patterns'
// parts by offset from the pattern rather than by pointer, so the checker takes them for lost.

extern "C" const char* __lsan_default_options();

extern "C" const char* __lsan_default_options()
{
    return "suppressions=" TPC_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
