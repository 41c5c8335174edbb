/* errno: one program, one thread. */
int errno;
