/* Reads one snapshot with libspectrum and prints what it found, one
   "name value" line each (values in hexadecimal), so that the snapshot tests
   can compare our files against an independent reader:
     machine, the registers, iff1 iff2 im, port7ffd port1ffd border,
     then "page N HASH" for every RAM page present (FNV-1a, 64 bits).
   Built by the tests themselves against pkg-config's libspectrum. */
#include <libspectrum.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

static uint64_t fnv1a(const unsigned char* p, size_t n) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: snapshot_reader FILE\n");
    return 2;
  }
  FILE* f = fopen(argv[1], "rb");
  if (!f) {
    perror(argv[1]);
    return 2;
  }
  static unsigned char buf[1 << 22];
  size_t n = fread(buf, 1, sizeof buf, f);
  fclose(f);
  if (libspectrum_init() != LIBSPECTRUM_ERROR_NONE) return 3;
  libspectrum_snap* s = libspectrum_snap_alloc();
  if (libspectrum_snap_read(s, buf, n, LIBSPECTRUM_ID_UNKNOWN, argv[1]) != LIBSPECTRUM_ERROR_NONE) {
    fprintf(stderr, "libspectrum cannot read %s\n", argv[1]);
    return 1;
  }
  printf("machine %s\n", libspectrum_machine_name(libspectrum_snap_machine(s)));
  printf("a %X\nf %X\nbc %X\nde %X\nhl %X\n", libspectrum_snap_a(s), libspectrum_snap_f(s),
         libspectrum_snap_bc(s), libspectrum_snap_de(s), libspectrum_snap_hl(s));
  printf("a_ %X\nf_ %X\nbc_ %X\nde_ %X\nhl_ %X\n", libspectrum_snap_a_(s), libspectrum_snap_f_(s),
         libspectrum_snap_bc_(s), libspectrum_snap_de_(s), libspectrum_snap_hl_(s));
  printf("ix %X\niy %X\nsp %X\npc %X\ni %X\nr %X\n", libspectrum_snap_ix(s), libspectrum_snap_iy(s),
         libspectrum_snap_sp(s), libspectrum_snap_pc(s), libspectrum_snap_i(s),
         libspectrum_snap_r(s));
  printf("iff1 %X\niff2 %X\nim %X\n", libspectrum_snap_iff1(s), libspectrum_snap_iff2(s),
         libspectrum_snap_im(s));
  printf("port7ffd %X\nport1ffd %X\nborder %X\n", libspectrum_snap_out_128_memoryport(s),
         libspectrum_snap_out_plus3_memoryport(s), libspectrum_snap_out_ula(s) & 7);
  for (int p = 0; p < 8; ++p) {
    const unsigned char* page = libspectrum_snap_pages(s, p);
    if (page) printf("page %d %016llX\n", p, (unsigned long long)fnv1a(page, 0x4000));
  }
  libspectrum_snap_free(s);
  return 0;
}
