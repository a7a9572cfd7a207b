// The problem list. Stages add problem lines during the run; the list is
// printed once, after the sine measurements, together with the statement
// whether a specification check was applied.
#include "base/problems.h"

#include <cstdio>

#include "base/console.h"
#include "base/report_output.h"
#include "base/run_state.h"

void put_problem(const char* text, int kind) {
  if (rs.g_problem_count >= kMaxProblems) {
    fprintf(console_err(), "Number of problems exceeds count of %d\n", kMaxProblems);
    rs.too_many_problems = 1;
  } else {
    // Texts are meant to fit; a longer one is cut rather than overflowing.
    snprintf(rs.g_problems[rs.g_problem_count], kProblemLineSize, "%s", text);
    rs.g_problem_type[rs.g_problem_count] = (char)kind;
    rs.g_problem_count++;
  }
  if (kind == 1) rs.g_IQS_problem_count++;
}

void print_problems() {
  if (rs.g_problem_count == 0) {
    if (rs.g_compare)
      report_printf("\n%s spec check applied.", rs.g_spec);
    else
      report_printf("\nNo spec check applied.");
    report_printf("\nNo problems encountered.\n\n");
    return;
  }
  // Only specification problems, and no specification to judge them by.
  if (rs.g_problem_count == rs.g_IQS_problem_count && !rs.g_compare) return;

  report_printf("\n\t\t\tPROBLEM REPORT\n\n");
  if (rs.g_compare)
    report_printf("%s spec check applied.\n", rs.g_spec);
  else
    report_printf("No spec check applied.\n");
  if (rs.need_spec_footnote) {
    // The footnote to the "**" of the resolution-range problem.
    char line[kProblemLineSize];
    snprintf(line, sizeof line, "**Pertains to %s %d ppi scanner spec.\n", rs.g_spec,
             rs.need_spec_footnote);
    put_problem(line, 1);
    put_problem("\n", 1);
  }
  for (int i = 0; i < rs.g_problem_count; i++)
    if (rs.g_compare || rs.g_problem_type[i] == 0) report_printf("%s", rs.g_problems[i]);
  if (rs.too_many_problems) {
    report_printf("\nMore problems were found, but number exceeds program limits.\n");
    rs.too_many_problems = 0;
  }
}
