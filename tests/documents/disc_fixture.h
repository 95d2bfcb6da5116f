#pragma once
// A program whose current drive is a fixture disc (D:), for the document store and viewers;
// package files are built byte by byte so that the reader is checked against the format itself.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/program_fixture.h"

namespace qf::test {

struct Member {
  std::string name;
  std::string data;
};

inline void put_u16(std::string& s, std::uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
inline void put_u32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A package: 22-byte header, directory, member data in the same order.
inline std::string package_bytes(const std::vector<Member>& members) {
  std::string s(14, 'P');
  put_u16(s, static_cast<std::uint16_t>(members.size()));
  put_u16(s, 0);
  s.append(4, '\0');
  std::uint32_t offset = static_cast<std::uint32_t>(22 + 14 * members.size());
  for (const Member& m : members) {
    std::string name = m.name.substr(0, 5);
    name.resize(6, '\0');
    s += name;
    put_u32(s, offset);
    put_u32(s, static_cast<std::uint32_t>(m.data.size()));
    offset += static_cast<std::uint32_t>(m.data.size());
  }
  for (const Member& m : members) s += m.data;
  return s;
}

struct DiscFixture : ProgramFixture {
  TempFolder disc;
  DiscFixture() {
    machine.dos.map_drive('D', disc.path());
    machine.dos.select_drive('D');
    p().disc.disc_drive_letter = 'D';
    packed(false);
  }
  // The store as disc start makes it for a disc of that layout.
  void packed(bool on) {
    packed_layout = on;
    p().documents.store = DocumentStore(p().platform.dos, 'D', on);
  }
  bool packed_layout = false;
  DocumentStore& store() { return p().documents.store; }
};

}  // namespace qf::test
