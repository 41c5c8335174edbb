/* The declarations stb_image_write's floating-point writers (HDR, JPEG) name. The SDK
 * has no floating point yet, and this test uses neither writer. */
#ifndef TESTS_THIRDPARTY_MATH_H
#define TESTS_THIRDPARTY_MATH_H

double frexp(double value, int *exponent);
double ldexp(double value, int exponent);
double pow(double base, double exponent);
double floor(double value);

#endif
