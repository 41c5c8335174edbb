/* kissfft's transforms of single floats: complex FFTs of sizes with radix-2, 3, 4 and 5
 * stages and the generic butterfly (7, 17), forward and back, the real FFT and a 2-D FFT.
 * Every output value is printed to nine digits (a float's round trip), so the lines hold
 * the exact results. The input mixes a few tones built with sin and cos with a
 * deterministic noise. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "kiss_fft.h"
#include "kiss_fftnd.h"
#include "kiss_fftr.h"
#include "shim.h"

enum { MAX_SIZE = 128 };

static unsigned noise_state = 12345;

/* A value in [-0.05, 0.05) from a linear congruential generator. */
static double noise(void) {
  noise_state = noise_state * 1103515245u + 12345u;
  return ((double)(noise_state >> 8) / 16777216.0 - 0.5) * 0.1;
}

static void make_signal(kiss_fft_cpx *x, int n) {
  const double pi = 3.14159265358979323846;
  for (int k = 0; k < n; ++k) {
    const double t = 2 * pi * k / n;
    x[k].r = (kiss_fft_scalar)(sin(3 * t) + 0.5 * cos(5 * t) + noise());
    x[k].i = (kiss_fft_scalar)(0.25 * sin(7 * t + 0.3) + noise());
  }
}

static void print_values(const char *label, const kiss_fft_cpx *x, int n) {
  printf("%s", label);
  for (int k = 0; k < n; ++k) printf("%s%.9g%+.9gi", k % 4 == 0 ? "\n  " : " ", (double)x[k].r, (double)x[k].i);
  printf("\n");
}

/* The largest difference between the input and the back transform divided by n. */
static double round_trip_error(const kiss_fft_cpx *in, const kiss_fft_cpx *back, int n) {
  double worst = 0;
  for (int k = 0; k < n; ++k) {
    const double dr = fabs(back[k].r / n - in[k].r), di = fabs(back[k].i / n - in[k].i);
    if (dr > worst) worst = dr;
    if (di > worst) worst = di;
  }
  return worst;
}

static void complex_transform(int n) {
  static kiss_fft_cpx in[MAX_SIZE], out[MAX_SIZE], back[MAX_SIZE];
  make_signal(in, n);
  kiss_fft_cfg forward = kiss_fft_alloc(n, 0, NULL, NULL);
  kiss_fft_cfg inverse = kiss_fft_alloc(n, 1, NULL, NULL);
  if (forward == NULL || inverse == NULL) {
    printf("fft %d: no memory\n", n);
    return;
  }
  kiss_fft(forward, in, out);
  kiss_fft(inverse, out, back);
  printf("fft %d\n", n);
  print_values("  spectrum", out, n);
  printf("  round trip error %.9g\n", round_trip_error(in, back, n));
  /* In place: kissfft copies through a buffer of its own. */
  kiss_fft(forward, in, in);
  int same = 1;
  for (int k = 0; k < n; ++k) same &= in[k].r == out[k].r && in[k].i == out[k].i;
  printf("  in place %s\n", same ? "same" : "DIFFERS");
  kiss_fft_free(forward);
  kiss_fft_free(inverse);
}

static void real_transform(int n) {
  static kiss_fft_scalar in[MAX_SIZE], back[MAX_SIZE];
  static kiss_fft_cpx spectrum[MAX_SIZE / 2 + 1], signal[MAX_SIZE];
  make_signal(signal, n);
  for (int k = 0; k < n; ++k) in[k] = signal[k].r;
  kiss_fftr_cfg forward = kiss_fftr_alloc(n, 0, NULL, NULL);
  kiss_fftr_cfg inverse = kiss_fftr_alloc(n, 1, NULL, NULL);
  if (forward == NULL || inverse == NULL) {
    printf("fftr %d: no memory\n", n);
    return;
  }
  kiss_fftr(forward, in, spectrum);
  kiss_fftri(inverse, spectrum, back);
  printf("fftr %d\n", n);
  print_values("  spectrum", spectrum, n / 2 + 1);
  printf("  back");
  for (int k = 0; k < n; ++k) printf("%s%.9g", k % 8 == 0 ? "\n  " : " ", (double)back[k]);
  printf("\n");
  kiss_fftr_free(forward);
  kiss_fftr_free(inverse);
}

static void two_dimensional_transform(void) {
  static const int dims[] = {6, 10};
  static kiss_fft_cpx in[60], out[60];
  make_signal(in, 60);
  kiss_fftnd_cfg cfg = kiss_fftnd_alloc(dims, 2, 0, NULL, NULL);
  if (cfg == NULL) {
    printf("fftnd: no memory\n");
    return;
  }
  kiss_fftnd(cfg, in, out);
  print_values("fftnd 6x10", out, 60);
  free(cfg);
}

int main(void) {
  shim_begin();
  static const int sizes[] = {1, 2, 16, 32, 60, 49, 17, 128, 100};
  for (unsigned i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) complex_transform(sizes[i]);
  real_transform(64);
  real_transform(30);
  two_dimensional_transform();
  printf("next fast sizes %d %d %d\n", kiss_fft_next_fast_size(101), kiss_fft_next_fast_size(257),
         kiss_fftr_next_fast_size_real(77));
  return 0;
}
