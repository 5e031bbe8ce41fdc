/*
 * Keeps the symbols of the program being compiled and hands out its RAM. A symbol is appended,
 * filled in and only then indexed by its upper-cased name, which FindSymbol looks up;
 * SaveSymbolCount and DropLocalSymbols bracket a body so that its locals vanish at its end. The
 * Alloc functions draw on two pools, the RamFree byte map and the BankChunk list. Taking from one
 * leaves the other as it is, so a byte entered in both could be handed out twice. Text
 * substitutions are a plain list searched newest first.
 */
#include "core/symbols.hpp"

#include "core/output.hpp"
#include "core/text.hpp"

namespace vortel {


// The port range grows with the chip: address 7 is a port on the SX28 but not on the SX18 or SX20,
// and 8 and 9 are ports only on the SX48 and SX52.
bool IsPortAddress(const CompilerState& st, std::int32_t address) {
  switch (st.Symbols.Device) {
    case DeviceKind::kSX18:
    case DeviceKind::kSX20:
      return address == 5 || address == 6;
    case DeviceKind::kSX28:
      return address >= 5 && address <= 7;
    default:
      return address >= 5 && address <= 9;
  }
}

Operand* FindSymbol(const CompilerState& st, std::string_view name) {
  // The index holds upper-case names and looks up case-blind: no copy of the name is made.
  if (!name.empty() && !st.Symbols.IndexedFirst[static_cast<unsigned char>(name[0])]) return nullptr;
  // Only the first 32 characters of the name take part, so two longer names that agree that far
  // give the same answer.
  auto it = st.Symbols.Index.find(name.substr(0, 32));
  if (it == st.Symbols.Index.end() || it->second.empty()) return nullptr;
  // The last position is the newest declaration, so a local constant hides a global of the same
  // name until DropLocalSymbols removes it.
  return st.Symbols.List[static_cast<std::size_t>(it->second.back())];
}

namespace {

// Appends a new symbol, or reports why it cannot be added.
Operand* Append(CompilerState& st, const std::string& name, bool duplicate) {
  // The duplicate test comes before the capacity test, so a repeated name is reported as such even
  // when the table is full.
  if (duplicate) {
    ReportErrorText(st, Err::kDuplicateVariableName, name);
    return nullptr;
  }
  SymbolTable& t = st.Symbols;
  if (t.SymbolCount() >= kMaxSymbols) {
    ReportError(st, Err::kVariableExceedsRam, 0);
    return nullptr;
  }
  // Storage owns the operand and List only borrows it. The pointer stays good when either vector
  // grows, because the operand itself never moves.
  t.Storage.push_back(std::make_unique<Operand>());
  Operand* op = t.Storage.back().get();
  t.List.push_back(op);
  return op;
}

// Enters a finished symbol in the name index.
Operand* Index(CompilerState& st, Operand* op) {
  // Must run after the Init call, which gives the operand the name used as key, and before another
  // Append, because the position stored is that of the last symbol in List. A null operand from a
  // refused Append passes straight through to the caller.
  if (op != nullptr) {
    std::string key = UpperCaseText(op->OperandSymbolName());
    if (!key.empty()) {
      const unsigned char first = static_cast<unsigned char>(key[0]);
      st.Symbols.IndexedFirst[first] = true;
      // Both cases are marked because FindSymbol tests the word as written: a name starting with T
      // (84) also marks t (84 - 65 + 97 = 116). Marks are not cleared when symbols are dropped,
      // which costs at most a needless look-up.
      if (first >= 'A' && first <= 'Z') st.Symbols.IndexedFirst[first - 'A' + 'a'] = true;
    }
    st.Symbols.Index[std::move(key)].push_back(st.Symbols.SymbolCount() - 1);
  }
  return op;
}

Operand* NewSymbol(CompilerState& st, const std::string& name) {
  return Append(st, name, FindSymbol(st, name) != nullptr);
}

// A local integer constant is a duplicate only of another local.
Operand* NewLocalConst(CompilerState& st, const std::string& name) {
  // FindSymbol gives the newest holder of the name, so a local that already hides a global is the
  // one tested here.
  const Operand* existing = FindSymbol(st, name);
  return Append(st, name, existing != nullptr && existing->local != 0);
}

}  // namespace

Operand* AddModeRegisterSymbol(CompilerState& st, const std::string& name, const std::string& port,
                               const std::string& readMode, const std::string& writeMode) {
  Operand* op = NewSymbol(st, name);
  if (op != nullptr) InitModeRegister(*op, name, port, readMode, writeMode);
  return Index(st, op);
}

Operand* AddByteVarSymbol(CompilerState& st, const std::string& name, std::int32_t address) {
  Operand* op = NewSymbol(st, name);
  if (op != nullptr) InitByteVar(*op, name, address);
  return Index(st, op);
}

Operand* AddWordVarSymbol(CompilerState& st, const std::string& name, std::int32_t address) {
  Operand* op = NewSymbol(st, name);
  if (op != nullptr) InitWordVar(*op, name, address);
  return Index(st, op);
}

Operand* AddArraySymbol(CompilerState& st, const std::string& name, std::int32_t address,
                        std::int32_t size) {
  Operand* op = NewSymbol(st, name);
  if (op != nullptr) InitArray(*op, st.IsSmallDevice(), name, address, size, nullptr, "", "", "", 0);
  return Index(st, op);
}

// The address passed on is the offset of the local. The name goes through NewSymbol, so unlike a
// local integer constant it may not repeat a global's name.
Operand* AddLocalSymbol(CompilerState& st, const std::string& name, std::int32_t offset,
                        std::int32_t size) {
  Operand* op = NewSymbol(st, name);
  if (op != nullptr) InitArray(*op, st.IsSmallDevice(), name, offset, size, nullptr, "", "", "", 1);
  return Index(st, op);
}

Operand* AddPortShadowSymbol(CompilerState& st, const std::string& name, std::int32_t address,
                             const std::string& part1, const std::string& part2,
                             const std::string& part3) {
  Operand* op = NewSymbol(st, name);
  if (op != nullptr) InitArray(*op, st.IsSmallDevice(), name, address, 1, nullptr, part1, part2, part3, 0);
  return Index(st, op);
}

Operand* AddBitVarSymbol(CompilerState& st, const std::string& name, const std::string& text,
                         std::int32_t address, std::int32_t bit) {
  Operand* op = NewSymbol(st, name);
  if (op != nullptr) InitBitVar(*op, name, text, address, bit);
  return Index(st, op);
}

Operand* AddLocalBitSymbol(CompilerState& st, const std::string& name, const std::string& /*text*/,
                           std::int32_t address, std::int32_t bit) {
  Operand* op = NewSymbol(st, name);
  if (op != nullptr) InitArrayBit(*op, st.IsSmallDevice(), name, address, nullptr, bit);
  return Index(st, op);
}

Operand* AddConstSymbol(CompilerState& st, const std::string& name, std::int32_t value) {
  Operand* op = NewSymbol(st, name);
  if (op != nullptr) InitConstant(*op, name, value, 0);
  return Index(st, op);
}

Operand* AddLocalConstSymbol(CompilerState& st, const std::string& name, std::int32_t value) {
  Operand* op = NewLocalConst(st, name);
  if (op != nullptr) InitConstant(*op, name, value, 1);
  return Index(st, op);
}

// A word constant is a plain constant whose elementCount is raised to 2 afterwards; the index
// depends only on the name, so the late change does not disturb it.
Operand* AddWordConstSymbol(CompilerState& st, const std::string& name, std::int32_t value) {
  Operand* op = AddConstSymbol(st, name, value);
  if (op != nullptr) op->elementCount = 2;
  return op;
}

Operand* AddLocalWordConstSymbol(CompilerState& st, const std::string& name, std::int32_t value) {
  Operand* op = AddLocalConstSymbol(st, name, value);
  if (op != nullptr) op->elementCount = 2;
  return op;
}

Operand* AddFloatConstSymbol(CompilerState& st, const std::string& name, std::int32_t bits) {
  Operand* op = NewSymbol(st, name);
  if (op != nullptr) InitFloatConstant(*op, name, bits, 0);
  return Index(st, op);
}

// Goes through NewSymbol, so a name already held by a global is refused here, where
// AddLocalConstSymbol would accept it.
Operand* AddLocalFloatConstSymbol(CompilerState& st, const std::string& name, std::int32_t bits) {
  Operand* op = NewSymbol(st, name);
  if (op != nullptr) InitFloatConstant(*op, name, bits, 1);
  return Index(st, op);
}

// There is one saved count, not a stack: call this before the first local of a body, as a second
// call replaces the mark.
void SaveSymbolCount(CompilerState& st) { st.Symbols.SavedSymbolCount = st.Symbols.SymbolCount(); }

// Goes from newest to oldest, so the last position under each name is the one being dropped. With
// 40 symbols saved and 43 present, positions 42, 41 and 40 go. The operands stay alive in Storage
// for state that still points at them.
void DropLocalSymbols(CompilerState& st) {
  SymbolTable& t = st.Symbols;
  int keep = t.SavedSymbolCount;
  if (keep < 0) keep = 0;
  while (t.SymbolCount() > keep) {
    Operand* op = t.List.back();
    auto it = t.Index.find(UpperCaseText(op->OperandSymbolName()));
    if (it != t.Index.end()) {
      if (!it->second.empty()) it->second.pop_back();
      // An emptied list is erased; one that still holds a position makes the hidden global visible
      // again.
      if (it->second.empty()) t.Index.erase(it);
    }
    t.List.pop_back();
  }
}

// ---------------------------------------------------------------------------------------------
// RAM allocation

namespace {

// In RamFree 1 means free and 0 taken; addresses outside 0 to 255 are passed over.
void Take(SymbolTable& t, std::int32_t start, std::int32_t n) {
  for (std::int32_t a = start; a < start + n; ++a) {
    if (a >= 0 && a < 256) t.RamFree[static_cast<std::size_t>(a)] = 0;
  }
}

// The lowest start from `first` whose n bytes are all free in RamFree; with oneWindow the run
// must also stay inside one 16-byte window.
bool RunSearch(SymbolTable& t, std::int32_t n, std::int32_t first, bool oneWindow,
               std::int32_t& address) {
  for (std::int32_t s = first; s <= 255 - n; ++s) {
    // Four bytes from 14 would end at 17, in the next window, and are skipped; four from 12 end at
    // 15 and may be taken.
    if (oneWindow && s / 16 != (s + n - 1) / 16) continue;
    bool free = true;
    for (std::int32_t a = s; a < s + n && free; ++a) free = t.RamFree[static_cast<std::size_t>(a)] == 1;
    if (free) {
      Take(t, s, n);
      address = s;
      return true;
    }
  }
  return false;
}

// The caller has checked that the chunk holds n bytes. A chunk used up stays in the list with size
// 0.
void TakeFront(RamChunk& c, std::int32_t n, std::int32_t& address) {
  address = c.start;
  c.start += n;
  c.size -= n;
}

// An array that starts in the tail of one chunk and runs on through the following chunks, each
// of which must begin at the start of its own bank window and still be unused.
bool ChunkRun(SymbolTable& t, std::int32_t n, bool alignedFirst, std::int32_t& address) {
  std::vector<RamChunk>& c = t.BankChunk;
  for (std::size_t i = 0; i + 1 < c.size(); ++i) {
    if (c[i].size == 0) continue;
    if (alignedFirst && c[i].start % 16 != 0) continue;
    // What the first chunk cannot supply. For n = 20, a chunk at 24 with 8 bytes leaves 12, and a
    // following chunk at 32 with 16 bytes covers them. The array gets address 24, and the second
    // chunk is left at 44 with 4 bytes. Nothing is changed until the whole run is known to fit.
    std::int32_t r = n - c[i].size;
    std::size_t j = i + 1;
    while (r > 0 && j < c.size() && c[j].start % 16 == 0 && c[j].size > 0) {
      r -= c[j].size;
      ++j;
    }
    if (r > 0) continue;
    address = c[i].start;
    std::int32_t need = n;
    for (std::size_t k = i; need > 0 && k < c.size(); ++k) {
      std::int32_t take = std::min(need, c[k].size);
      c[k].start += take;
      c[k].size -= take;
      need -= take;
    }
    return true;
  }
  return false;
}

// RunSearch and ChunkRun leave address alone when they find nothing, so the allocators end through
// here to give -1 on failure.
bool Fail(std::int32_t& address) {
  address = -1;
  return false;
}

}  // namespace

bool AllocRamByte(CompilerState& st, std::int32_t& address) {
  SymbolTable& t = st.Symbols;
  for (std::int32_t a = 0; a < 256; ++a) {
    if (t.RamFree[static_cast<std::size_t>(a)] == 1) {
      t.RamFree[static_cast<std::size_t>(a)] = 0;
      address = a;
      return true;
    }
  }
  return Fail(address);
}

// Needs two free neighbours and takes the lowest pair; stopping at 254 keeps a + 1 inside the map.
bool AllocRamWord(CompilerState& st, std::int32_t& address) {
  SymbolTable& t = st.Symbols;
  for (std::int32_t a = 0; a < 255; ++a) {
    if (t.RamFree[static_cast<std::size_t>(a)] == 1 && t.RamFree[static_cast<std::size_t>(a + 1)] == 1) {
      Take(t, a, 2);
      address = a;
      return true;
    }
  }
  return Fail(address);
}

bool AllocArrayDefault(CompilerState& st, std::int32_t n, std::int32_t& address) {
  SymbolTable& t = st.Symbols;
  if (n <= 0) return Fail(address);
  // On a small device an array above 16 bytes comes from a run of chunks or not at all; RamFree is
  // not tried.
  if (st.IsSmallDevice() && n > 16) {
    if (ChunkRun(t, n, false, address)) return true;
    return Fail(address);
  }
  for (RamChunk& c : t.BankChunk) {
    if (c.size >= n) {
      TakeFront(c, n, address);
      return true;
    }
  }
  if (RunSearch(t, n, 0, false, address)) return true;
  return Fail(address);
}

bool AllocArrayBank(CompilerState& st, std::int32_t n, std::int32_t& address) {
  SymbolTable& t = st.Symbols;
  if (n <= 0) return Fail(address);
  // The first chunk with n bytes decides. RamFree is searched only when no chunk is big enough or
  // n is above 16, and in the latter case the one-window rule lets nothing fit.
  std::size_t found = t.BankChunk.size();
  for (std::size_t i = 0; i < t.BankChunk.size(); ++i) {
    if (t.BankChunk[i].size >= n) {
      found = i;
      break;
    }
  }
  if (n <= 16 && found < t.BankChunk.size()) {
    RamChunk& c = t.BankChunk[found];
    if (st.IsSmallDevice() || c.start / 16 == (c.start + n - 1) / 16) {
      TakeFront(c, n, address);
      return true;
    }
    // Bytes to skip to reach the next window. For n = 6 in a chunk at 28, d is 4: the array goes
    // to 32, the chunk keeps its 4 bytes at 28, and the rest starts at 38 as a new chunk.
    std::int32_t d = 16 - c.start % 16;
    if (c.size >= d + n && static_cast<int>(t.BankChunk.size()) < kMaxChunks) {
      address = c.start + d;
      RamChunk rest = SetChunk(c.start + d + n, c.size - d - n);
      // Shrink the chunk before push_back, which may move the vector and leave c dangling, but
      // after rest has been worked out from the old size.
      c.size = d;
      t.BankChunk.push_back(rest);
      return true;
    }
    return Fail(address);
  }
  if (RunSearch(t, n, 0, true, address)) return true;
  return Fail(address);
}

// On a small device even an array of 16 bytes or fewer goes through ChunkRun first; the RamFree
// search then starts at 16, leaving the addresses below it alone.
bool AllocArraySpan(CompilerState& st, std::int32_t n, std::int32_t& address) {
  if (st.IsBigDevice()) return AllocArrayDefault(st, n, address);
  if (n <= 0) return Fail(address);
  if (ChunkRun(st.Symbols, n, false, address)) return true;
  if (RunSearch(st.Symbols, n, 16, false, address)) return true;
  return Fail(address);
}

bool AllocArrayAlign(CompilerState& st, std::int32_t n, std::int32_t& address) {
  SymbolTable& t = st.Symbols;
  if (n <= 0) return Fail(address);
  for (std::size_t i = 0; i < t.BankChunk.size(); ++i) {
    RamChunk& c = t.BankChunk[i];
    std::int32_t s = c.start;
    // For a chunk already on a boundary d is 16, not 0; if that chunk is too small for n, it is
    // also too small for d + n, so neither case below applies.
    std::int32_t d = 16 - s % 16;
    if (s % 16 == 0 && c.size >= n) {
      TakeFront(c, n, address);
      return true;
    }
    // In 64 bits: n may be any size a declaration asks for.
    std::int64_t skipAndTake = static_cast<std::int64_t>(d) + n;
    if (skipAndTake < c.size) {
      // Splitting needs a new list entry. With the list full, a later chunk may still fit without
      // a split.
      if (static_cast<int>(t.BankChunk.size()) >= kMaxChunks) continue;
      address = s + d;
      RamChunk rest = SetChunk(s + d + n, c.size - d - n);
      c.size = d;
      t.BankChunk.push_back(rest);
      return true;
    }
    // An exact fit leaves nothing behind the array, so no new chunk is needed: with n = 8, a chunk
    // at 20 of 20 bytes keeps 12 and gives address 32.
    if (skipAndTake == c.size) {
      address = s + d;
      c.size = d;
      return true;
    }
  }
  // Only address 16 is tried in RamFree; the limit of 240 bytes keeps the scan within the map.
  bool free = n <= 256 - 16;
  for (std::int32_t a = 16; free && a < 16 + n; ++a) free = t.RamFree[static_cast<std::size_t>(a)] == 1;
  if (free) {
    Take(t, 16, n);
    address = 16;
    return true;
  }
  return Fail(address);
}

bool AllocArrayAlignSpan(CompilerState& st, std::int32_t n, std::int32_t& address) {
  if (st.IsBigDevice()) return AllocArrayDefault(st, n, address);
  if (n <= 0) return Fail(address);
  // Differs from AllocArraySpan in that the first chunk of the run must also begin on a 16-byte
  // boundary.
  if (ChunkRun(st.Symbols, n, true, address)) return true;
  if (RunSearch(st.Symbols, n, 16, false, address)) return true;
  return Fail(address);
}

// ---------------------------------------------------------------------------------------------
// Text substitutions

bool AddTextSubstitution(CompilerState& st, const std::string& name, const std::string& text) {
  if (static_cast<int>(st.TextSubstitutions.size()) >= kMaxTextSubstitutions) return false;
  // A repeated name is not refused; the later entry wins because FindSubstitution searches from
  // the end.
  st.TextSubstitutions.push_back(TextSubstitution{Cut(name, 32), Cut(text, 128)});
  return true;
}

namespace {
// The pointer returned is into the vector, so it must not be kept across AddTextSubstitution.
const TextSubstitution* FindSubstitution(const CompilerState& st, const std::string& word) {
  if (st.TextSubstitutions.empty()) return nullptr;
  for (auto it = st.TextSubstitutions.rbegin(); it != st.TextSubstitutions.rend(); ++it) {
    if (EqualsNoCase(it->Name, word)) return &*it;
  }
  return nullptr;
}
}  // namespace

// A word without a substitution comes back unchanged, and a replacement is not looked up again.
// HasTextSubstitution tells apart a word replaced by itself.
std::string LookupTextSubstitution(const CompilerState& st, const std::string& word) {
  const TextSubstitution* s = FindSubstitution(st, word);
  return s != nullptr ? s->Text : word;
}

bool HasTextSubstitution(const CompilerState& st, const std::string& word) {
  return FindSubstitution(st, word) != nullptr;
}

}  // namespace vortel
