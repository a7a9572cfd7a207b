/*
 * Turns the command-line arguments into typed lines: two names, three coordinate pairs, then each
 * remaining answer by itself.
 */
#include "e2e/operator_answers.h"

#include <vector>

#include "support/mtf_arguments.h"

std::string operator_answers(const Generated& t) {
  const std::vector<std::string> a = mtf_arguments(t.truth);
  std::string text = a[0] + "\n" + a[1] + "\n";
  for (int k = 2; k < 8; k += 2) text += a[k] + " " + a[k + 1] + "\n";
  for (size_t k = 8; k < a.size(); k++) text += a[k] + "\n";
  return text;
}
