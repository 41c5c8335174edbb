/* The formatter's sinks: the debug output port or a bounded buffer. */
#include "format.h"

#include "port_output.h"

void __zavik_sink_put(struct zavik_sink *out, char c) {
  if (out->to_port)
    __zavik_port_write(c);
  else if (out->count + 1 < out->size)
    out->buffer[out->count] = c;
  out->count++;
}

void __zavik_sink_pad(struct zavik_sink *out, char c, int count) {
  for (; count > 0; --count) __zavik_sink_put(out, c);
}
