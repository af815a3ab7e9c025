#include "win32/seh_guard.h"

#include <windows.h>

#include <setjmp.h>

namespace qm::win32 {

#if defined(__i386__)

namespace {

// A frame-based handler registration as the system chains them from the
// thread's information block (fs:[0]); the guard's own data follows it.
struct Registration {
  Registration* next;
  void* handler;
  jmp_buf* resume;
  volatile unsigned long* code;
};

Registration* CurrentRegistration() {
  Registration* head;
  __asm__ __volatile__("movl %%fs:0, %0" : "=r"(head));
  return head;
}

void SetRegistration(Registration* head) { __asm__ __volatile__("movl %0, %%fs:0" : : "r"(head) : "memory"); }

// Unwinds every frame registered above frame (their clean-up handlers run).
// The system's unwinder does not keep the caller's callee-saved registers on
// this processor, so they are kept here around it.
__attribute__((noinline)) void UnwindAbove(Registration* frame, EXCEPTION_RECORD* record) {
  void* target = frame;
  void* exception = record;
  void* unwind = reinterpret_cast<void*>(&::RtlUnwind);
  __asm__ __volatile__(
      "pushl %%ebx\n\t"
      "pushl %%esi\n\t"
      "pushl %%edi\n\t"
      "pushl %%ebp\n\t"
      "pushl $0\n\t"     // return value
      "pushl %%ecx\n\t"  // exception record
      "pushl $0\n\t"     // target address: return here
      "pushl %%eax\n\t"  // target frame
      "call *%%edx\n\t"
      "popl %%ebp\n\t"
      "popl %%edi\n\t"
      "popl %%esi\n\t"
      "popl %%ebx\n\t"
      : "+a"(target), "+c"(exception), "+d"(unwind)
      :
      : "memory", "cc");
}

extern "C" EXCEPTION_DISPOSITION __cdecl GuardHandler(EXCEPTION_RECORD* record, void* frame, CONTEXT*, void*) {
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
  auto* guard = static_cast<Registration*>(frame);
  *guard->code = record->ExceptionCode;
  UnwindAbove(guard, record);
  SetRegistration(guard->next);
  longjmp(*guard->resume, 1);
}

}  // namespace

__attribute__((noinline)) GuardedCallResult CallGuarded(void (*call)(void*), void* context) {
  jmp_buf resume;
  volatile unsigned long code = 0;
  Registration guard;
  if (setjmp(resume) != 0) return {false, code};
  guard.next = CurrentRegistration();
  guard.handler = reinterpret_cast<void*>(&GuardHandler);
  guard.resume = &resume;
  guard.code = &code;
  SetRegistration(&guard);
  call(context);
  SetRegistration(guard.next);
  return {true, 0};
}

#else

GuardedCallResult CallGuarded(void (*call)(void*), void* context) {
  call(context);
  return {true, 0};
}

#endif

}  // namespace qm::win32
