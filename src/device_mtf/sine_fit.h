// Linear least-squares fit of a sinusoid of known wave vector to the pixels
// of one measuring area: r = a + b sin(phase) + c cos(phase), where the
// phase kc (col - col0) + kr (row - row0), radians, is measured from a fixed
// origin (col0, row0) near the area's centre. The area arrives as spans of
// consecutive pixels of one row; rows come in increasing order.
#pragma once

#include <cstddef>
#include <vector>

struct SineFit {
  bool ok = false;  // the normal equations could be solved
  double a = 0, b = 0, c = 0;
  double rss = 0;             // residual sum of squares
  double inverse[3][3] = {};  // inverse of the normal matrix, order (a, b, c)
};

// Pixel count and the sums of the values and of their squares.
struct AreaMoments {
  size_t n = 0;
  double sum = 0, sum_sq = 0;
  void add_span(const float* v, int count);
};

// The columns the area covers and the phase origin.
struct AreaFrame {
  int col_lo, col_hi;
  double col0, row0;
};

// The area's sums along its rows at one column wave number kc: the fit at
// any kr then costs one step per span, not one per pixel.
class RowSums {
 public:
  RowSums(const AreaFrame& frame, double kc);
  void add_span(int row, int col, int count, const float* v);
  SineFit fit(double kr, const AreaMoments& m) const;

 private:
  AreaFrame frame_;
  std::vector<double> er_, ei_;                    // exp(i kc (col - col0)) per covered column
  std::vector<double> p1re_, p1im_, p2re_, p2im_;  // prefix sums of that and of its square
  struct Span {
    int row;
    double d_re, d_im;    // sum of value exp(i kc col)
    double e1_re, e1_im;  // sum of exp(i kc col)
    double e2_re, e2_im;  // sum of exp(2 i kc col)
  };
  std::vector<Span> spans_;
};

// The area's sums down its columns at one row wave number kr: the fit at
// any kc then costs one step per column. Call finish() after the last span.
class ColumnSums {
 public:
  ColumnSums(const AreaFrame& frame, double kr);
  void add_span(int row, int col, int count, const float* v);
  void finish();
  SineFit fit(double kc, const AreaMoments& m) const;

 private:
  AreaFrame frame_;
  double kr_;
  int row_ = 0;  // row of the last span, and exp(i kr (row - row0)) there
  double r_re_ = 1, r_im_ = 0;
  bool started_ = false;
  std::vector<double> c_re_, c_im_;    // per column: sum of value exp(i kr row)
  std::vector<double> g1_re_, g1_im_;  // per column: sum of exp(i kr row)
  std::vector<double> g2_re_, g2_im_;  // per column: sum of exp(2 i kr row)
};
