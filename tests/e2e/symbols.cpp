// What the suite reads of a program file itself: where its code lies, and
// which function holds a given place in it, from the file's own headers and
// symbols, for an ELF file of either class and for a 32-bit PE file.
#include <elf.h>

#include <cstring>

#include "tests/e2e/harness.h"

namespace {

template <typename T>
T Read(const std::string& file, std::uint64_t at) {
  T value{};
  std::string bytes = file.substr(at, sizeof value);  // throws past the end
  if (bytes.size() == sizeof value) std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

std::string CString(const std::string& file, std::uint64_t at) {
  return file.substr(at, file.find('\0', at) - at);
}

// An ELF file of either class: Elf32_* for 32-bit ARM, Elf64_* for the
// others.
template <typename Ehdr, typename Phdr, typename Shdr, typename Sym>
struct Elf {
  const std::string& file;
  Ehdr header = Read<Ehdr>(file, 0);

  // The image starts where the segment holding the ELF header is loaded.
  std::uint64_t Base() const {
    std::uint64_t base = 0;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
      const auto segment =
          Read<Phdr>(file, header.e_phoff + std::uint64_t{i} * header.e_phentsize);
      if (segment.p_type == PT_LOAD && segment.p_offset == 0) base = segment.p_vaddr;
    }
    return base;
  }
  Shdr Section(unsigned i) const {
    return Read<Shdr>(file, header.e_shoff + std::uint64_t{i} * header.e_shentsize);
  }

  Span Code() const {
    Span text;
    const Shdr names = Section(header.e_shstrndx);
    for (unsigned i = 0; i < header.e_shnum; ++i) {
      const Shdr section = Section(i);
      if (CString(file, names.sh_offset + section.sh_name) == ".text") {
        text = {section.sh_addr - Base(), std::uint64_t{section.sh_addr} + section.sh_size - Base()};
      }
    }
    return text;
  }

  // The function symbol whose span holds the offset. On 32-bit ARM a Thumb
  // function's address carries the mode in its lowest bit.
  std::string FunctionAt(std::uint64_t offset) const {
    const std::uint64_t at = offset + Base();
    const std::uint64_t mode = header.e_machine == EM_ARM ? 1 : 0;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
      const Shdr table = Section(i);
      if (table.sh_type != SHT_SYMTAB) continue;
      const Shdr names = Section(table.sh_link);
      for (std::uint64_t s = 0; s < table.sh_size / sizeof(Sym); ++s) {
        const auto symbol = Read<Sym>(file, table.sh_offset + s * sizeof(Sym));
        if ((symbol.st_info & 0xF) != STT_FUNC) continue;
        const std::uint64_t start = symbol.st_value & ~mode;
        if (start <= at && at < start + symbol.st_size) {
          return CString(file, names.sh_offset + symbol.st_name);
        }
      }
    }
    return "";
  }
};
using Elf32 = Elf<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr, Elf32_Sym>;
using Elf64 = Elf<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr, Elf64_Sym>;

bool IsElf32(const std::string& file) {
  return file.size() > EI_CLASS && file[EI_CLASS] == ELFCLASS32;
}

// A PE file: section addresses are already offsets in the image; its COFF
// symbol table, where the linker kept one, has no sizes, so a function holds
// every place up to the next function.
struct Pe {
  const std::string& file;
  std::uint32_t header = Read<std::uint32_t>(file, 0x3C) + 4;  // past "PE\0\0"
  std::uint16_t sections = Read<std::uint16_t>(file, header + 2);
  std::uint64_t table = header + 20 + Read<std::uint16_t>(file, header + 16);

  std::string SectionName(unsigned i) const { return CString(file.substr(table + std::uint64_t{40} * i, 8) + '\0', 0); }
  std::uint32_t SectionAddress(unsigned i) const { return Read<std::uint32_t>(file, table + std::uint64_t{40} * i + 12); }

  Span Code() const {
    Span text;
    for (unsigned i = 0; i < sections; ++i) {
      if (SectionName(i) == ".text") {
        const auto size = Read<std::uint32_t>(file, table + std::uint64_t{40} * i + 8);
        text = {SectionAddress(i), std::uint64_t{SectionAddress(i)} + size};
      }
    }
    return text;
  }

  std::string FunctionAt(std::uint64_t offset) const {
    const auto symbols = Read<std::uint32_t>(file, header + 8);
    const auto count = Read<std::uint32_t>(file, header + 12);
    const std::uint64_t strings = symbols + std::uint64_t{18} * count;
    std::string best;
    std::uint64_t bestAddress = 0;
    for (std::uint32_t s = 0; symbols != 0 && s < count; ++s) {
      const std::uint64_t at = symbols + std::uint64_t{18} * s;
      const auto section = Read<std::int16_t>(file, at + 12);
      const auto type = Read<std::uint16_t>(file, at + 14);
      const auto aux = Read<std::uint8_t>(file, at + 17);
      if (type == 0x20 && section > 0 && section <= sections) {
        const std::uint64_t address =
            SectionAddress(static_cast<unsigned>(section - 1)) + Read<std::uint32_t>(file, at + 8);
        if (address <= offset && (best.empty() || address >= bestAddress)) {
          bestAddress = address;
          best = Read<std::uint32_t>(file, at) == 0
                     ? CString(file, strings + Read<std::uint32_t>(file, at + 4))
                     : CString(file.substr(at, 8) + '\0', 0);
        }
      }
      s += aux;
    }
    return best;
  }
};

bool IsElf(const std::string& file) { return file.compare(0, SELFMAG, ELFMAG) == 0; }
bool IsPe(const std::string& file) { return file.compare(0, 2, "MZ") == 0; }

}  // namespace

Span CodeSection(const std::string& file) {
  if (IsElf(file)) return IsElf32(file) ? Elf32{file}.Code() : Elf64{file}.Code();
  if (IsPe(file)) return Pe{file}.Code();
  return {};
}

std::string FunctionAt(const std::string& path, std::uint64_t offset) {
  const std::string file = ReadFile(path);
  if (IsElf(file)) return IsElf32(file) ? Elf32{file}.FunctionAt(offset) : Elf64{file}.FunctionAt(offset);
  if (IsPe(file)) return Pe{file}.FunctionAt(offset);
  return "";
}
