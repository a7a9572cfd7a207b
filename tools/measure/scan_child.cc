// The child keeps mtf's view of the inputs: the names it is given are the
// names the user typed wherever they resolve from the private folder (a
// relative name is made to resolve there by a link to its first component),
// so the report's file-name lines read as they would from mtf itself.
#include "scan_child.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "base/image_memory.h"
#include "base/mtfexit.h"
#include "base/run_state.h"
#include "base/units.h"
#include "camera/camera_image.h"
#include "camera/camera_tiff.h"
#include "camera/jpeg_reader.h"
#include "device_mtf/device_mtf.h"
#include "device_mtf/frequency_check.h"
#include "device_mtf/lossy_error.h"
#include "diagnostic_picture.h"
#include "driver/image_file.h"
#include "driver/run_loop.h"
#include "image/image_budget.h"
#include "image/image_opener.h"
#include "image/stored_resolution.h"
#include "locate/locate.h"
#include "locate/model_check.h"
#include "scan_record.h"
#include "sine/sine_report.h"
#include "sine/stated_modulation.h"
#include "target/corner_plausibility.h"
#include "target/geometry.h"

const char kChildReport[] = "MTFOUT.txt";
const char kChildConsole[] = "console.txt";
const char kChildRecord[] = "record.txt";
const char kChildPicture[] = "picture.png";

namespace {

const char kChildAnswers[] = "answers.txt";

[[noreturn]] void give_up(const std::string& reason) {
  ScanRecord r;
  r.error = reason;
  append_scan_record(kChildRecord, r, false, false);
  fflush(nullptr);
  _exit(3);
}

unsigned long long memory_limit = 0;  // the process's limit, for its message

// What new cannot have ends the scan with the limit named; the handler is
// taken away first, so that a failure within it ends the process instead
// of calling it again.
void out_of_memory() {
  std::set_new_handler(nullptr);
  give_up("out of memory " + memory_limit_note(memory_limit));
}

// An allocation that fails where nothing catches it (the locator's, a
// crew thread's) ends the scan the same way; anything else aborts as it
// would have.
void uncaught_exception() {
  try {
    if (const std::exception_ptr e = std::current_exception()) std::rethrow_exception(e);
  } catch (const std::bad_alloc&) {
    give_up("out of memory " + memory_limit_note(memory_limit));
  } catch (...) {
  }
  abort();
}

// Lets this process add `bytes` of address space to what it has (the
// batch's own, and a sanitizer's reserved shadow), never more than it was
// allowed before.
void limit_address_space(unsigned long long bytes) {
  memory_limit = bytes;
  if (bytes == 0) return;
  std::ifstream statm("/proc/self/statm");
  unsigned long long pages = 0;
  statm >> pages;
  struct rlimit r;
  if (!statm || getrlimit(RLIMIT_AS, &r) != 0) give_up("cannot read this process's address space");
  const unsigned long long want = pages * (unsigned long long)sysconf(_SC_PAGESIZE) + bytes;
  if (r.rlim_cur == RLIM_INFINITY || want < r.rlim_cur) r.rlim_cur = want;
  if (setrlimit(RLIMIT_AS, &r) != 0) give_up(std::string("cannot limit the memory: ") + strerror(errno));
  std::set_new_handler(out_of_memory);
  std::set_terminate(uncaught_exception);
}

// Names the run itself writes in its folder, which a link must not take.
bool taken_in_folder(const std::string& name) {
  for (const char* own :
       {kChildReport, kChildConsole, kChildRecord, kChildPicture, kChildAnswers, "_MTF_TMP"})
    if (name == own) return true;
  const std::string box = "_box.tif";
  return name.size() >= box.size() && name.compare(name.size() - box.size(), box.size(), box) == 0;
}

// The name under which mtf, working in the private folder, opens the file the
// user named `path` from `cwd`: the same text when it is absolute or can be
// made to resolve there, else the absolute path (names starting with "..").
std::string name_from_folder(const std::string& path, const std::string& cwd) {
  if (path.empty() || path[0] == '/') return path;
  size_t start = 0;
  while (path.compare(start, 2, "./") == 0) {
    start += 2;
    while (start < path.size() && path[start] == '/') start++;
  }
  const std::string first = path.substr(start, path.find('/', start) - start);
  if (first.empty() || first == "." || first == ".." || taken_in_folder(first)) return cwd + "/" + path;
  const std::string target = cwd + "/" + first;
  if (symlink(target.c_str(), first.c_str()) != 0 && errno != EEXIST) return cwd + "/" + path;
  return path;
}

// Keeps libtiff quiet while this process looks at the scan before the run:
// the run itself says what libtiff has to say of a file it does not take.
class QuietTiff {
 public:
  QuietTiff() : error_(TIFFSetErrorHandler(nullptr)), warning_(TIFFSetWarningHandler(nullptr)) {}
  ~QuietTiff() {
    TIFFSetErrorHandler(error_);
    TIFFSetWarningHandler(warning_);
  }

 private:
  TIFFErrorHandler error_, warning_;
};

// Whether mtf will take the scan for a raw file and ask its geometry: the
// core's own recognition, undone again before the run.
bool raw_scan(const std::string& image) {
  QuietTiff quiet;
  TIFF* tif = nullptr;
  if (!open_image_file(image.c_str(), &tif)) return false;  // the run names the failure
  const bool raw = !tif && !rs.g_pgm;
  if (tif) TIFFClose(tif);
  if (rs.g_scan_image_file_id != 0) close(rs.g_scan_image_file_id);
  reset_run_state();
  return raw;
}

void redirect(int fd, const char* name, int flags) {
  const int f = open(name, flags | O_CLOEXEC, 0644);
  if (f < 0 || dup2(f, fd) < 0) give_up(std::string("cannot open ") + name + ": " + strerror(errno));
  close(f);
}

std::string number(double v) {
  char buf[40];
  snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// What the hook adds to the record once every stage has run.
struct RunContext {
  ScanRecord record;  // the corners as given or located, the lossy compression; completed by the hook
  double stored_x = 0, stored_y = 0;  // the scan's own resolution (scanner runs), 0 where none
  bool picture = false;  // the report page's diagnostic picture is wanted
  std::string image, data_file;  // the scan and its data file as the user named them
};

// The long side of the page's picture, pixels.
const int kPictureSide = 1200;

// Without the file the page says it has no picture; a picture made but not
// written (a full disk) returns the system's reason, else "". The working
// image is not read again once the stages have run: the picture's buffers
// take its place instead of adding to the run's peak of memory.
std::string write_picture() {
  release_image_memory(rs.g_image_array);
  rs.g_image_array = nullptr;
  const std::string png = diagnostic_picture_png(kPictureSide);
  if (png.empty()) return "";
  FILE* f = fopen(kChildPicture, "wb");
  if (!f) return strerror(errno);
  const bool written = fwrite(png.data(), 1, png.size(), f) == png.size();
  int error = written ? 0 : errno;
  if (fclose(f) != 0 && written) error = errno;
  if (error == 0) return "";
  remove(kChildPicture);
  return strerror(error);
}

// The resolution a TIFF scan states for itself; 0 for PGM and raw scans.
void read_stored_resolution(const std::string& image, double* x, double* y) {
  QuietTiff quiet;
  stored_resolution_of(image, x, y);
}

void record_results(void* context) {
  const RunContext& run = *static_cast<RunContext*>(context);
  ScanRecord r = run.record;
  // Corners that make the geometry impossible: the figures mean nothing.
  const bool vertical = r.direction == 'V';
  const CornerVerdict geometry =
      judge_corner_geometry(vertical ? rs.g_ppi_vert : rs.g_ppi_horz,
                            vertical ? rs.g_ppi_horz : rs.g_ppi_vert, run.stored_x, run.stored_y);
  if (!geometry.holds) r.error = "refused: " + geometry.reason;
  const std::string frequencies = rs.g_bartarget || !geometry.holds ? "" : sine_frequency_mismatch();
  if (!frequencies.empty())
    r.error = "the sine patches of " + run.image + " do not show the frequencies " + run.data_file +
              " states (" + frequencies + "): is it the right data file?";
  const float used[6] = {rs.g_input_test_pattern_xul, rs.g_input_test_pattern_yul,
                         rs.g_input_test_pattern_xur, rs.g_input_test_pattern_yur,
                         rs.g_input_test_pattern_xll, rs.g_input_test_pattern_yll};
  for (int i = 0; i < 6; i++) r.corners[i] = used[i];
  r.finished = true;
  const bool judged_run = rs.g_compare != 0 && spec_limits_apply();
  std::vector<StatedSine> stated;
  for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
    const TargetPatch& p = rs.g_test_pattern[i];
    if (p.kind != 0) continue;
    stated.push_back({p.frequency, p.modulation, p.peak_mtf, p.peak_modulation != 999.0});  // 999: beyond Nyquist
    PatchJudgement j;
    j.judged = judged_run && patch_spec_limits(p, &j.low, &j.high);
    j.pass = j.judged && !peak_outside_spec(p.peak_mtf, j.low, j.high);
    j.device = p.device_fit == DeviceFit::done;
    j.device_mtf = p.device_mtf;
    j.device_mtf_se = p.device_mtf_se;
    if (const char* why = device_fit_reason(p.device_fit)) j.device_note = why;
    j.area_pixels = p.area_pixels;
    j.dark_clipped = p.dark_clipped;
    j.light_clipped = p.light_clipped;
    r.patches.push_back(j);
  }
  if (!rs.g_bartarget) r.problems = modulation_problems(stated);
  // The working frame of a vertical run is a quarter turn from the file.
  r.ppi_horz = vertical ? rs.g_ppi_vert : rs.g_ppi_horz;
  r.ppi_vert = vertical ? rs.g_ppi_horz : rs.g_ppi_vert;
  r.scale = rs.g_obj_img_scale;
  r.top_gray = rs.g_max_pixel_value;
  // The working frame's skew: a quarter turn leaves its sense as on the scan.
  r.skew_deg = rs.g_skew_avg * 180 / kPi;
  if (rs.g_debug) r.diagnostic_image = rs.g_debug_file_name;
  if (run.picture) r.picture_error = write_picture();
  if (!append_scan_record(kChildRecord, r, true, true))
    fprintf(stderr, "mtf-measure: cannot write %s: %s\n", kChildRecord, strerror(errno));
}

[[noreturn]] void measure_scan(const ScanJob& job, const MeasureOptions& o) {
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) give_up(std::string("cannot read the working folder: ") + strerror(errno));
  if (chdir(job.scratch.c_str()) != 0)
    give_up("cannot enter " + job.scratch + ": " + strerror(errno));
  redirect(1, kChildConsole, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND);
  redirect(2, kChildConsole, O_WRONLY | O_APPEND);
  // Line by line, so that what the run printed and its messages on standard
  // error stay in order in the console file.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  limit_address_space(o.memory_limit);

  const std::string image = name_from_folder(job.image, cwd);
  const std::string data = name_from_folder(job.data_file, cwd);
  // The core's crews take their size from here (thread_count()).
  if (job.threads > 0) setenv("MTF_THREADS", std::to_string(job.threads).c_str(), 1);
  // PNG and JPEG scans are measured as the gray TIFFs of their values; a
  // JPEG's rounding of its coefficients joins the device fit's error.
  set_image_opener(open_camera_image);
  set_pixel_budget(o.max_pixels, "raise the limit with --max-pixels");
  std::vector<int> steps;
  if (read_jpeg_steps(image.c_str(), &steps)) set_lossy_steps(steps);
  const bool raw = raw_scan(image);
  if (raw && !o.raw)
    give_up(job.image + " is neither TIFF, PGM, PNG nor JPEG: give the geometry of raw scans with --raw COLS,ROWS,HEADER");

  static RunContext context;
  ScanRecord& r = context.record;
  // mtf itself refuses TIFFs of lossy strips: a JPEG file is the lossy scan
  // that reaches a measurement.
  if (camera_format(image.c_str()) == CameraFormat::kJpeg) r.lossy = "JPEG";
  // Printer and camera runs are not compared with the file's resolution.
  const bool scanned = o.letters.find_first_of("gGpP") == std::string::npos;
  if (scanned) read_stored_resolution(image, &context.stored_x, &context.stored_y);
  MeasureOptions run = o;
  std::vector<std::string> args = {"mtf", image, data};
  r.have_corners = true;
  if (o.corners_given) {
    for (int i = 0; i < 6; i++) {
      r.corners[i] = o.corners[i];
      args.push_back(number(o.corners[i]));
    }
    r.direction = o.direction;
    r.rotation = o.rotation;
    args.push_back(std::string(1, r.direction));
    if (!r.rotation.empty()) args.push_back(r.rotation);
  } else {
    // Here and not in the batch process: the locator takes the run state's
    // patch table.
    const RawGeometry geometry{o.raw_cols, o.raw_rows, o.raw_header};
    TargetLocation t;
    std::string why;
    if (!locate_target(image, data, raw ? &geometry : nullptr, &t, &why)) give_up(why);
    const std::string mismatch = located_target_mismatch(t, context.stored_x, context.stored_y,
                                                         scanned, job.image, job.data_file);
    if (!mismatch.empty()) give_up(mismatch);
    // The data file reader filled the run state; the run starts from a clean one.
    free_run_state();
    reset_run_state();
    const std::vector<std::string> words = location_arguments(t);
    args.insert(args.end(), words.begin(), words.end());
    // The record keeps the corners as mtf will read them.
    for (int i = 0; i < 6; i++) r.corners[i] = std::stod(words[i]);
    r.located = true;
    r.direction = t.direction;
    if (t.bar) r.rotation = words[7];
    run.letters += location_option_letters(t);
  }
  append_scan_record(kChildRecord, r, true, false);

  FILE* answers = fopen(kChildAnswers, "w");
  const std::string text = mtf_answers(run, raw);
  if (!answers || fputs(text.c_str(), answers) < 0 || fclose(answers) != 0)
    give_up(std::string("cannot write ") + kChildAnswers + ": " + strerror(errno));
  redirect(0, kChildAnswers, O_RDONLY);

  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  context.picture = o.html;
  context.image = job.image;
  context.data_file = job.data_file;
  set_after_stages_hook(record_results, &context, o.html);
  run_program((int)args.size(), argv.data());
}

}  // namespace

std::string memory_limit_note(unsigned long long bytes) {
  const bool gib = bytes % (1ULL << 30) == 0;
  return "(a scan's process may add at most " + std::to_string(bytes >> (gib ? 30 : 20)) +
         (gib ? " GiB" : " MiB") + " of memory: raise it with --memory-limit)";
}

// The child's outermost frame: the end of its run is its exit status.
void run_scan_child(const ScanJob& job, const MeasureOptions& o) {
  try {
    measure_scan(job, o);
  } catch (const ProgramEnd& end) {
    exit(end.status());
  }
}
