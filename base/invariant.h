#pragma once
// QF_INVARIANT(condition, what): a contract that holds the program's structure together (a
// window on the screen, a cache slot and the page it holds, a cursor within its list, a writer
// used in its order), stated where it must hold. It is no check of input: what comes from a
// disc, a file or the user is refused with a message where it is read, and never reaches one.
//
// The checks are made when the build defines QF_INVARIANTS (every build but Release, so the
// tests, the sanitizer build and the fuzz targets run with them); a failed one prints where it
// is and what broke, and aborts, so that the fault shows where it happens rather than as a
// wrong screen or a damaged file later. Without QF_INVARIANTS the condition is not evaluated.
namespace qf {

[[noreturn]] void invariant_failed(const char* file, int line, const char* condition, const char* what);

}  // namespace qf

#if defined(QF_INVARIANTS) && QF_INVARIANTS
#define QF_INVARIANT(condition, what)                                                  \
  (__builtin_expect(static_cast<bool>(condition), 1)                                   \
       ? static_cast<void>(0)                                                           \
       : ::qf::invariant_failed(__FILE__, __LINE__, #condition, what))
#else
#define QF_INVARIANT(condition, what) static_cast<void>(sizeof(static_cast<bool>(condition)))
#endif
