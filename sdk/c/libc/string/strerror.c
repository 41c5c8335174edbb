/*
 * Maps an error number to a fixed English text through one switch. Each result is a string
 * literal, so it stays valid across later calls and callers must not modify or free it.
 */
#include <errno.h>
#include <string.h>

/* The message of an errno value, as the usual C libraries word it. */
char *strerror(int error) {
  /* Case labels must have distinct values, so a name that shares its number with one listed here
     cannot get its own case. */
  switch (error) {
    case 0: return "Success";
    case EPERM: return "Operation not permitted";
    case ENOENT: return "No such file or directory";
    case EIO: return "Input/output error";
    case EBADF: return "Bad file descriptor";
    case EAGAIN: return "Resource temporarily unavailable";
    case ENOMEM: return "Cannot allocate memory";
    case EACCES: return "Permission denied";
    case EFAULT: return "Bad address";
    case EBUSY: return "Device or resource busy";
    case EEXIST: return "File exists";
    case EINVAL: return "Invalid argument";
    case ENFILE: return "Too many open files in system";
    case EMFILE: return "Too many open files";
    case ENOSPC: return "No space left on device";
    case ESPIPE: return "Illegal seek";
    case EROFS: return "Read-only file system";
    case EPIPE: return "Broken pipe";
    case EDOM: return "Numerical argument out of domain";
    case ERANGE: return "Numerical result out of range";
    case ENOSYS: return "Function not implemented";
    case EOVERFLOW: return "Value too large for defined data type";
    case EILSEQ: return "Invalid or incomplete multibyte or wide character";
    /* Any number not listed, negative ones included, gets this same text, so the result is never
       NULL. */
    default: return "Unknown error";
  }
}
