// The fixture of tests that drive the run's stages in this process: each
// test starts from a fresh run state and leaves none behind (the scan
// closed, what the stages allocated freed), works in a scratch folder of
// its own, and writes its scan there the one way every such test does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/scratch_dir.h"
#include "support/test_images.h"

typedef struct tiff TIFF;

class RunStateFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes `scan`'s values as they are into a file of `kind` in the folder
  // and opens it, setting the image fields of the run state as the input
  // stage does. The kinds: "tiff8" and "tiff16" (`photometric` is the tag,
  // 0 for minimum is white), "pgm" (8-bit binary, with a comment line) and
  // "raw" (8-bit pixels after `raw_header` filler bytes).
  void open_scan(const std::string& kind, const TestScan& scan, int photometric = 1,
                 unsigned raw_header = 0);

  // Closes the open scan, if any, and frees what the stages allocated for it;
  // another scan may be opened after.
  void close_scan();

  ScratchDir dir_;
  TIFF* tif_ = nullptr;  // the open TIFF scan; PGM and raw are a descriptor
};
