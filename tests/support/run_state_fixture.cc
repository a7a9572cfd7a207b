/*
 * Gives each test a freshly reset run state and, on request, a scan written to the scratch folder
 * and opened. TIFF scans are held by a libtiff handle, PGM and raw ones by a descriptor in the run
 * state.
 */
#include "support/run_state_fixture.h"

#include <tiffio.h>
#include <unistd.h>

#include "base/run_state.h"

void RunStateFixture::SetUp() { reset_run_state(); }

void RunStateFixture::TearDown() {
  // The scan is closed first because the reset would lose its descriptor.
  close_scan();
  reset_run_state();
}

void RunStateFixture::open_scan(const std::string& kind, const TestScan& scan, int photometric,
                                unsigned raw_header) {
  const std::string path = dir_.file("scan." + kind);
  if (kind == "tiff8" || kind == "tiff16") {
    write_test_tiff(path, scan, kind == "tiff8" ? 8 : 16, photometric);
    tif_ = open_test_tiff(path);
  } else if (kind == "pgm") {
    // The writer runs first, as an argument, and its result serves as the header length.
    open_test_raw(path, scan.cols, scan.rows, write_test_pgm(path, scan));
    rs.g_pgm = 1;
  } else if (kind == "raw") {
    write_test_raw(path, scan, raw_header);
    open_test_raw(path, scan.cols, scan.rows, raw_header);
  } else {
    FAIL() << "no scan file kind " << kind;
  }
}

void RunStateFixture::close_scan() {
  if (tif_) TIFFClose(tif_);
  // Clearing the handle keeps TearDown from closing it again after a test has done so.
  tif_ = nullptr;
  if (rs.g_scan_image_file_id > 0) close(rs.g_scan_image_file_id);
  rs.g_scan_image_file_id = 0;
  free_run_state();
}
