// The speed benchmark's floor: maps a file and reads every sample of it
// once (8 or 16 bits each), the least any program that looks at every pixel
// of an uncompressed scan must do. Prints a checksum so the reads cannot be
// left out.
//
// Usage: touch_floor FILE BYTES_PER_SAMPLE
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3 || (strcmp(argv[2], "1") != 0 && strcmp(argv[2], "2") != 0)) {
    fprintf(stderr, "usage: touch_floor FILE 1|2\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || st.st_size <= 0) return 2;
  const size_t bytes = (size_t)st.st_size;
  void* map = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, 0);
  if (map == MAP_FAILED) return 2;
  uint64_t sum = 0;
  if (argv[2][0] == '1') {
    const uint8_t* p = (const uint8_t*)map;
    for (size_t i = 0; i < bytes; i++) sum += p[i];
  } else {
    const uint16_t* p = (const uint16_t*)map;
    for (size_t i = 0; i < bytes / 2; i++) sum += p[i];
  }
  munmap(map, bytes);
  close(fd);
  printf("%llu\n", (unsigned long long)sum);
  return 0;
}
