// The operand loaders run on the bench: every loader with no prefix, "~" and "-" at the
// boundary values, on an SX28 and an SX52, with variables in the global registers and in a
// bank, elements of plain, bank-spread and stack arrays; each loader's word count is checked
// against the words its code assembles to, and its size twin against both.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "codegen_exec.hpp"
#include "core/bank.hpp"
#include "core/values.hpp"
#include "core/loaders.hpp"

namespace vortel::exec {
namespace {

using sxbench::Bench;

constexpr std::uint32_t kValues[] = {0, 1, 127, 128, 255, 256, 32767, 32768, 65535};
constexpr std::uint32_t kByteValues[] = {0, 1, 127, 128, 255};
const std::string kPrefixes[] = {"", "~", "-"};

std::uint16_t Apply16(const std::string& prefix, std::uint32_t v) {
  if (prefix == "~") return static_cast<std::uint16_t>(~v);
  if (prefix == "-") return static_cast<std::uint16_t>(0u - v);
  return static_cast<std::uint16_t>(v);
}

std::uint8_t Apply8(const std::string& prefix, std::uint32_t v) { return static_cast<std::uint8_t>(Apply16(prefix, v)); }

std::uint16_t Params16(const Bench& b, int n) {
  return static_cast<std::uint16_t>(b.byte(StatementRig::Param(n)) | (b.byte(StatementRig::Param(n + 1)) << 8));
}

std::string Trace(const StatementRig& rig, const std::string& what, const std::string& prefix) {
  return std::string(rig.chip().name) + " " + what + " prefix '" + prefix + "'";
}

// Emits the code with `emit`, counts it with `size`, and assembles it: the count the loader
// returns, its size twin and the assembled words must agree.
template <typename Emit, typename Size>
Bench Build(StatementRig& rig, Emit emit, Size size, const std::string& prologue = "") {
  int words = emit();
  std::string code = rig.TakeCode();
  EXPECT_EQ(size(), words) << code;
  EXPECT_EQ(rig.TakeCode(), "") << "the size twin wrote code";
  EXPECT_EQ(rig.st.ErrorCount, 0) << rig.st.ErrFile.Captured();
  Bench b = Assemble(rig, code, prologue);
  EXPECT_EQ(CodeWords(b), words) << code;
  return b;
}

// The bank the code hands back: what RestoreBank selects.
void ExpectBankRestored(const Bench& b, const StatementRig& rig) {
  if (IsBig(rig.chip())) {
    EXPECT_EQ(b.fsr(), 0x10);
  } else {
    EXPECT_EQ(b.fsr() & 0xE0, 0);
  }
}

// Where a variable of each chip lives: among the global registers, or in a bank that FSR selects.
struct Place {
  const char* what;
  std::int32_t sx28, sx52;
  std::int32_t Of(const StatementRig& rig) const { return IsBig(rig.chip()) ? sx52 : sx28; }
};
constexpr Place kBytePlaces[] = {{"global", 0x0E, 0x0F}, {"banked", 0x15, 0x15}};
constexpr Place kWordPlaces[] = {{"first free", 0x0D, 0x11}, {"banked", 0x18, 0x1A}, {"straddling", 0x0F, 0x0F}};

TEST(SxLoaders, ByteVariable) {
  for (const Chip& chip : kChips) {
    for (const Place& place : kBytePlaces) {
      for (const std::string& prefix : kPrefixes) {
        for (int n : {1, 3, 5}) {
          StatementRig rig(chip);
          rig.SetWord(2, rig.Byte("v", place.Of(rig)), prefix);
          SCOPED_TRACE(Trace(rig, std::string(place.what) + " byte into " + IntText(n), prefix));
          Bench b = Build(rig, [&] { return Written(rig.st, LoadByteVarToParam, 2, n); },
                          [&] { return Counted(rig.st, LoadByteVarToParam, 2, n); });
          for (std::uint32_t v : kByteValues) {
            RunCode(b, [&](Bench& bench) { bench.set_byte("v", static_cast<std::uint8_t>(v)); });
            EXPECT_EQ(b.byte(StatementRig::Param(n)), Apply8(prefix, v)) << "value " << v;
            EXPECT_EQ(b.byte("v"), v);
          }
        }
      }
    }
  }
}

// W itself as the byte, and a work register loaded into itself.
TEST(SxLoaders, ByteVariableThatIsWOrTheTargetRegister) {
  for (const Chip& chip : kChips) {
    for (const std::string& prefix : kPrefixes) {
      for (bool isW : {true, false}) {
        StatementRig rig(chip);
        Operand* w = AddByteVarSymbol(rig.st, "W", 0);
        rig.SetWord(2, isW ? w : FindSymbol(rig.st, "__PARAM2"), prefix);
        SCOPED_TRACE(Trace(rig, isW ? "W" : "__PARAM2 into itself", prefix));
        Bench b = Build(rig, [&] { return Written(rig.st, LoadByteVarToParam, 2, 2); },
                        [&] { return Counted(rig.st, LoadByteVarToParam, 2, 2); });
        for (std::uint32_t v : kByteValues) {
          RunCode(b, [&](Bench& bench) {
            if (isW) {
              bench.core().set_w(static_cast<std::uint8_t>(v));
            } else {
              bench.set_byte("__PARAM2", static_cast<std::uint8_t>(v));
            }
          });
          EXPECT_EQ(b.byte("__PARAM2"), Apply8(prefix, v)) << "value " << v;
        }
      }
    }
  }
}

TEST(SxLoaders, WordVariable) {
  for (const Chip& chip : kChips) {
    for (const Place& place : kWordPlaces) {
      for (const std::string& prefix : kPrefixes) {
        for (int n : {1, 2, 4}) {
          StatementRig rig(chip);
          rig.SetWord(2, rig.Word("w", place.Of(rig)), prefix);
          SCOPED_TRACE(Trace(rig, std::string(place.what) + " word into " + IntText(n), prefix));
          Bench b = Build(rig, [&] { return Written(rig.st, LoadWordVarToParams, 2, n); },
                          [&] { return Counted(rig.st, LoadWordVarToParams, 2, n); });
          for (std::uint32_t v : kValues) {
            RunCode(b, [&](Bench& bench) { bench.set_word("w", static_cast<std::uint16_t>(v)); });
            EXPECT_EQ(Params16(b, n), Apply16(prefix, v)) << "value " << v;
            EXPECT_EQ(b.word("w"), v);
          }
        }
      }
    }
  }
}

// The word registers overlap the work registers: __WPARAM12 into __PARAM2/__PARAM3 must read
// __PARAM2 before it is overwritten.
TEST(SxLoaders, WordRegisterIntoOverlappingRegisters) {
  struct Case {
    int word;  // __WPARAM(word)(word+1)
    int n;
  };
  const Case cases[] = {{1, 2}, {2, 3}, {3, 4}, {2, 1}, {4, 3}, {1, 1}, {3, 1}};
  for (const Chip& chip : kChips) {
    for (const std::string& prefix : kPrefixes) {
      for (const Case& c : cases) {
        StatementRig rig(chip);
        std::string name = "__WPARAM" + IntText(c.word) + IntText(c.word + 1);
        rig.SetWord(2, FindSymbol(rig.st, name), prefix);
        SCOPED_TRACE(Trace(rig, name + " into " + IntText(c.n), prefix));
        int words = Written(rig.st, LoadWordVarToParams, 2, c.n);
        std::string code = rig.TakeCode();
        if (words == 0) {
          // Only a word already in place is left alone.
          EXPECT_EQ(prefix, "");
          EXPECT_EQ(c.word, c.n);
          continue;
        }
        Bench b = Assemble(rig, code);
        EXPECT_EQ(CodeWords(b), words);
        for (std::uint32_t v : kValues) {
          RunCode(b, [&](Bench& bench) { bench.set_word(name, static_cast<std::uint16_t>(v)); });
          EXPECT_EQ(Params16(b, c.n), Apply16(prefix, v)) << "value " << v << "\n" << code;
        }
      }
    }
  }
}

TEST(SxLoaders, BitVariable) {
  for (const Chip& chip : kChips) {
    for (const Place& place : kBytePlaces) {
      for (const std::string& prefix : kPrefixes) {
        for (int bit : {0, 5, 7}) {
          StatementRig rig(chip);
          rig.Byte("flags", place.Of(rig));
          rig.SetWord(2, rig.Bit("f", "flags", place.Of(rig), bit), prefix);
          SCOPED_TRACE(Trace(rig, std::string(place.what) + " bit " + IntText(bit), prefix));
          Bench b = Build(rig, [&] { return Written(rig.st, LoadBitVarToParam, 2, 1); },
                          [&] { return Counted(rig.st, LoadBitVarToParam, 2, 1); });
          for (bool on : {false, true}) {
            // The other bits of the byte hold the opposite value.
            std::uint8_t host = static_cast<std::uint8_t>(on ? (1u << bit) : ~(1u << bit));
            RunCode(b, [&](Bench& bench) { bench.set_byte("flags", host); });
            std::uint8_t want = prefix == "~" ? !on : prefix == "-" ? (on ? 0xFF : 0) : on;
            EXPECT_EQ(b.byte("__PARAM1"), want) << "bit " << on;
            EXPECT_EQ(b.byte("flags"), host);
          }
        }
      }
    }
  }
}

// A bit of the very register that receives it.
TEST(SxLoaders, BitOfTheTargetRegister) {
  for (const Chip& chip : kChips) {
    for (const std::string& prefix : kPrefixes) {
      for (bool byText : {true, false}) {
        StatementRig rig(chip);
        // As "__PARAM1.6" folds it, or as a BIT declared at the register's address.
        Operand* bit = byText ? rig.Bit("p16", "__PARAM1", chip.param1, 6)
                              : rig.Bit("p16", HexText(chip.param1), chip.param1, 6);
        rig.SetWord(2, bit, prefix);
        SCOPED_TRACE(Trace(rig, byText ? "__PARAM1.6" : "bit at __PARAM1", prefix));
        Bench b = Build(rig, [&] { return Written(rig.st, LoadBitVarToParam, 2, 1); },
                        [&] { return Counted(rig.st, LoadBitVarToParam, 2, 1); });
        for (bool on : {false, true}) {
          RunCode(b, [&](Bench& bench) { bench.set_byte("__PARAM1", on ? 0x40 : 0xBF); });
          std::uint8_t want = prefix == "~" ? !on : prefix == "-" ? (on ? 0xFF : 0) : on;
          EXPECT_EQ(b.byte("__PARAM1"), want) << "bit " << on;
        }
      }
    }
  }
}

TEST(SxLoaders, ByteConstant) {
  for (const Chip& chip : kChips) {
    for (const std::string& prefix : kPrefixes) {
      for (std::uint32_t v : kByteValues) {
        for (bool named : {false, true}) {
          StatementRig rig(chip);
          Operand* c = named ? rig.Constant("K", static_cast<std::int32_t>(v))
                             : rig.NewConstant(IntText(v), static_cast<std::int32_t>(v));
          rig.SetWord(2, c, prefix);
          SCOPED_TRACE(Trace(rig, (named ? "CON K = " : "constant ") + IntText(v), prefix));
          Bench b = Build(rig, [&] { return Written(rig.st, LoadConstantParam, 2, 4); },
                          [&] { return Counted(rig.st, LoadConstantParam, 2, 4); });
          RunCode(b, [](Bench&) {});
          EXPECT_EQ(b.byte("__PARAM4"), Apply8(prefix, v));
        }
      }
    }
  }
}

TEST(SxLoaders, WordConstant) {
  for (const Chip& chip : kChips) {
    for (const std::string& prefix : kPrefixes) {
      for (std::uint32_t v : kValues) {
        for (int form = 0; form < 3; ++form) {
          StatementRig rig(chip);
          // A decimal number, a hexadecimal one and a WCON name.
          Operand* c = form == 2 ? rig.Constant("WK", static_cast<std::int32_t>(v), true)
                                 : rig.NewConstant(form == 0 ? IntText(v) : HexText(v), static_cast<std::int32_t>(v));
          rig.SetWord(2, c, prefix);
          SCOPED_TRACE(Trace(rig, "word constant " + c->OperandText() + " = " + IntText(v), prefix));
          Bench b = Build(rig, [&] { return Written(rig.st, LoadWordConstantParams, 2, 2); },
                          [&] { return Counted(rig.st, LoadWordConstantParams, 2, 2); });
          RunCode(b, [](Bench&) {});
          EXPECT_EQ(Params16(b, 2), Apply16(prefix, v));
        }
      }
    }
  }
}

// --- Elements ---------------------------------------------------------------------------------

// An element operand with where its byte is for each index value, and how to give the index.
struct ElementCase {
  std::string what;
  Operand* op;
  std::vector<std::int32_t> indexes;         // values of the index variable, or {-1} for none
  std::vector<std::int32_t> addresses;       // the byte each index reaches (FSR's address)
};

// The address the i-th byte of a bank-spread array from `base` has: each bank window's upper
// half, one after the other.
std::int32_t SpreadAddress(std::int32_t base, std::int32_t i) {
  std::int32_t a = base;
  for (std::int32_t k = 0; k < i; ++k) {
    ++a;
    if ((a & 0x10) == 0) a += 0x10;
  }
  return a;
}

constexpr std::int32_t kStackPointer = 5;  // bytes of the stack in use when the code runs

// The element cases of one chip. Variables: idx (global) and bidx (in a bank) index at run time.
std::vector<ElementCase> ElementCases(StatementRig& rig) {
  bool big = IsBig(rig.chip());
  std::int32_t arrAt = big ? 0x24 : 0x70;
  std::int32_t stackAt = big ? 0x40 : 0x90;
  Operand* arr = rig.Array("arr", arrAt, 8);
  // The stack pointer must lie among the global registers (the SX52 has only $0F).
  Operand* idx = rig.Byte("idx", big ? 0x12 : 0x0D);
  Operand* bidx = rig.Byte("bidx", 0x13);
  rig.Stack(stackAt, big ? 0x0F : 0x0E);
  rig.Local("loc", 1, 1);
  Operand* buf = rig.Local("buf", 6, 4);  // 4 bytes, the first at __STACK-6
  std::int32_t stackTop = stackAt + kStackPointer;  // __STACK + __STACKPTR
  // W as the index: the work register itself, which the address code must read first.
  Operand* w = AddByteVarSymbol(rig.st, "W", 0);
  std::vector<ElementCase> cases;
  cases.push_back({"arr(W)", rig.Element(*arr, "arr", arrAt, w), {0, 2, 7}, {arrAt, arrAt + 2, arrAt + 7}});
  cases.push_back({"buf(W)", rig.Element(*buf, "buf", 6, w), {0, 3}, {stackTop - 6, stackTop - 6 + 3}});
  cases.push_back({"arr(3)", rig.Element(*arr, "arr+3", arrAt + 3, nullptr), {-1}, {arrAt + 3}});
  cases.push_back({"arr(idx)", rig.Element(*arr, "arr", arrAt, idx), {0, 5, 7}, {arrAt, arrAt + 5, arrAt + 7}});
  cases.push_back({"arr(bidx)", rig.Element(*arr, "arr", arrAt, bidx), {2, 6}, {arrAt + 2, arrAt + 6}});
  cases.push_back({"local byte", FindSymbol(rig.st, "loc"), {-1}, {stackTop - 1}});
  cases.push_back({"buf(2)", rig.Element(*buf, "buf+2", 6 - 2, nullptr), {-1}, {stackTop - 6 + 2}});
  cases.push_back({"buf(idx)", rig.Element(*buf, "buf", 6, idx), {0, 3}, {stackTop - 6, stackTop - 6 + 3}});
  if (!big) {
    // 32 bytes from $B8: $B8-$BF, $D0-$DF, $F0-$F7.
    Operand* spread = rig.Array("spread", 0xB8, 32);
    EXPECT_TRUE(IsBankSpread(*spread));
    std::vector<std::int32_t> at;
    const std::vector<std::int32_t> indexes = {0, 7, 8, 20, 23, 24, 31};
    for (std::int32_t i : indexes) at.push_back(SpreadAddress(0xB8, i));
    Operand* el = rig.Element(*spread, "spread", 0xB8, idx);
    cases.push_back({"spread(idx)", el, indexes, at});
    Operand* el2 = rig.Element(*spread, "spread", 0xB8, bidx);
    cases.push_back({"spread(bidx)", el2, {9, 30}, {SpreadAddress(0xB8, 9), SpreadAddress(0xB8, 30)}});
    std::vector<std::int32_t> atW;
    for (std::int32_t i : indexes) atW.push_back(SpreadAddress(0xB8, i));
    cases.push_back({"spread(W)", rig.Element(*spread, "spread", 0xB8, w), indexes, atW});
    // A constant index: the fold writes the address as an expression.
    std::int32_t at20 = (0xB8 + (20 & 0xF0) + 20) | 0x10;
    EXPECT_EQ(at20, SpreadAddress(0xB8, 20));
    cases.push_back({"spread(20)", rig.Element(*spread, "(spread+(20 & $F0) + 20) | $10", at20, nullptr), {-1}, {at20}});
  }
  return cases;
}

// Before the code, FSR points somewhere else, as after an earlier element: restoreBefore must
// select the bank again before a banked index is read.
const std::string kFsrElsewhere = "  MOV FSR,#$70\n";

void SetIndex(Bench& b, const ElementCase& c, std::size_t k) {
  if (c.indexes[k] < 0) return;
  const Operand* index = ArrayIndexOperand(*c.op);
  if (index->OperandText() == "W") {
    b.core().set_w(static_cast<std::uint8_t>(c.indexes[k]));
  } else {
    b.set_byte(index->OperandText(), static_cast<std::uint8_t>(c.indexes[k]));
  }
}

void SetStack(Bench& b) { b.set_byte("__STACKPTR", kStackPointer); }

// Calls f(rig, case) for every element case of the chip, each in a fresh rig.
template <typename F>
void ForEachElementCase(const Chip& chip, F f) {
  StatementRig probe(chip);
  std::size_t count = ElementCases(probe).size();
  for (std::size_t e = 0; e < count; ++e) {
    StatementRig rig(chip);
    ElementCase c = ElementCases(rig)[e];
    f(rig, c);
  }
}

// Runs the code once for every index of the case and every value in its byte, after `set`.
template <typename Set, typename Check>
void RunEachIndex(Bench& b, const ElementCase& c, std::uint32_t value, Set set, Check check) {
  for (std::size_t k = 0; k < c.indexes.size(); ++k) {
    RunCode(b, [&](Bench& bench) {
      SetStack(bench);
      SetIndex(bench, c, k);
      set(bench, c.addresses[k], value);
    });
    check(k);
  }
}

void PutByte(Bench& b, std::int32_t address, std::uint32_t v) { b.core().set_reg(address, static_cast<std::uint8_t>(v)); }

TEST(SxLoaders, ElementByte) {
  for (const Chip& chip : kChips) {
    for (const std::string& prefix : kPrefixes) {
      for (bool before : {false, true}) {
        ForEachElementCase(chip, [&](StatementRig& rig, const ElementCase& c) {
          rig.SetWord(2, c.op, prefix);
          SCOPED_TRACE(Trace(rig, c.what + (before ? " restore before" : ""), prefix));
          Bench b = Build(rig, [&] { return Written(rig.st, LoadElementByte, 2, 1, before, true); },
                          [&] { return Counted(rig.st, LoadElementByte, 2, 1, before, true); },
                          before ? kFsrElsewhere : "");
          for (std::uint32_t v : kByteValues) {
            RunEachIndex(b, c, v, PutByte, [&](std::size_t k) {
              EXPECT_EQ(b.byte("__PARAM1"), Apply8(prefix, v)) << "index " << c.indexes[k] << " value " << v;
              ExpectBankRestored(b, rig);
            });
          }
        });
      }
    }
  }
}

// Register 0: FSR is only pointed at the byte.
TEST(SxLoaders, ElementAddressOnly) {
  for (const Chip& chip : kChips) {
    ForEachElementCase(chip, [&](StatementRig& rig, const ElementCase& c) {
      rig.SetWord(2, c.op);
      SCOPED_TRACE(Trace(rig, c.what + " address", ""));
      Bench b = Build(rig, [&] { return Written(rig.st, LoadElementByte, 2, 0, false, false); },
                      [&] { return Counted(rig.st, LoadElementByte, 2, 0, false, false); });
      RunEachIndex(b, c, 0, PutByte, [&](std::size_t k) { EXPECT_EQ(b.fsr(), c.addresses[k]) << "index " << c.indexes[k]; });
    });
  }
}

TEST(SxLoaders, ElementByteWidenedToWord) {
  for (const Chip& chip : kChips) {
    for (const std::string& prefix : kPrefixes) {
      ForEachElementCase(chip, [&](StatementRig& rig, const ElementCase& c) {
        rig.SetWord(2, c.op, prefix);
        SCOPED_TRACE(Trace(rig, c.what + " as a word", prefix));
        Bench b = Build(rig, [&] { return Written(rig.st, LoadElementWord, 2, 2, false, true); },
                        [&] { return Counted(rig.st, LoadElementWord, 2, 2, false, true); });
        for (std::uint32_t v : kByteValues) {
          RunEachIndex(b, c, v, PutByte, [&](std::size_t k) {
            // "~" complements the zero-extended byte; "-" is the 16-bit negative.
            EXPECT_EQ(Params16(b, 2), Apply16(prefix, v)) << "index " << c.indexes[k] << " value " << v;
            ExpectBankRestored(b, rig);
          });
        }
      });
    }
  }
}

// Two-byte operands: a two-byte array, a word on the stack, and on the SX28 a two-byte array
// whose high byte lies in the next bank window.
TEST(SxLoaders, ElementWordOfTwoBytes) {
  struct TwoBytes {
    std::string what;
    std::int32_t low, high;  // addresses of the bytes
  };
  for (const Chip& chip : kChips) {
    for (const std::string& prefix : kPrefixes) {
      for (int form = 0; form < 3; ++form) {
        if (form == 2 && IsBig(chip)) continue;
        StatementRig rig(chip);
        bool big = IsBig(chip);
        std::int32_t stackAt = big ? 0x40 : 0x90;
        rig.Stack(stackAt, big ? 0x0F : 0x0E);
        Operand* op = nullptr;
        TwoBytes where;
        if (form == 0) {
          op = rig.Array("pair", big ? 0x31 : 0x54, 2);
          where = {"two-byte array", op->OperandAddress(), op->OperandAddress() + 1};
        } else if (form == 1) {
          op = rig.Local("lw", 3, 2);  // lw_LSB at __STACK-3, lw_MSB at __STACK-2
          std::int32_t low = stackAt + kStackPointer - 3;
          where = {"stack word", low, low + 1};
        } else {
          op = rig.Array("edge", 0x3F, 2);
          EXPECT_TRUE(IsBankSpread(*op));
          where = {"two-byte array across bank windows", 0x3F, 0x50};
        }
        rig.SetWord(2, op, prefix);
        SCOPED_TRACE(Trace(rig, where.what, prefix));
        Bench b = Build(rig, [&] { return Written(rig.st, LoadElementWord, 2, 1, false, true); },
                        [&] { return Counted(rig.st, LoadElementWord, 2, 1, false, true); });
        for (std::uint32_t v : kValues) {
          RunCode(b, [&](Bench& bench) {
            SetStack(bench);
            bench.core().set_reg(where.low, static_cast<std::uint8_t>(v));
            bench.core().set_reg(where.high, static_cast<std::uint8_t>(v >> 8));
          });
          EXPECT_EQ(Params16(b, 1), Apply16(prefix, v)) << "value " << v;
          ExpectBankRestored(b, rig);
        }
      }
    }
  }
}

TEST(SxLoaders, StoreElement) {
  for (const Chip& chip : kChips) {
    for (bool before : {false, true}) {
      ForEachElementCase(chip, [&](StatementRig& rig, const ElementCase& c) {
        rig.SetWord(2, c.op);
        SCOPED_TRACE(Trace(rig, "store into " + c.what + (before ? " restore before" : ""), ""));
        Bench b = Build(rig, [&] { return Written(rig.st, StoreElement, 2, 3, before, true); },
                        [&] { return Counted(rig.st, StoreElement, 2, 3, before, true); }, before ? kFsrElsewhere : "");
        for (std::uint32_t v : kByteValues) {
          auto set = [](Bench& bench, std::int32_t address, std::uint32_t value) {
            PutByte(bench, address, ~value);
            bench.set_byte("__PARAM3", static_cast<std::uint8_t>(value));
          };
          RunEachIndex(b, c, v, set, [&](std::size_t k) {
            EXPECT_EQ(b.core().reg(c.addresses[k]), v) << "index " << c.indexes[k];
            ExpectBankRestored(b, rig);
          });
        }
      });
    }
  }
}

// A word constant used as an address: the register goes to the byte it names.
TEST(SxLoaders, StoreThroughAWordConstant) {
  for (const Chip& chip : kChips) {
    StatementRig rig(chip);
    std::int32_t at = IsBig(chip) ? 0x35 : 0x75;
    rig.SetWord(2, rig.Constant("SLOT", at, true));
    Bench b = Build(rig, [&] { return Written(rig.st, StoreElement, 2, 1, false, true); },
                    [&] { return Counted(rig.st, StoreElement, 2, 1, false, true); });
    for (std::uint32_t v : kByteValues) {
      RunCode(b, [&](Bench& bench) { bench.set_byte("__PARAM1", static_cast<std::uint8_t>(v)); });
      EXPECT_EQ(b.core().reg(at), v) << chip.name;
      ExpectBankRestored(b, rig);
    }
  }
}

// --- LoadSubArguments ---------------------------------------------------------------------

// A call "GOSUB sub, a, b, ..." whose arguments are words 4, 6, ...
struct ArgCase {
  std::string what;
  std::vector<std::uint8_t> types;            // the routine's declared argument types
  std::function<void(StatementRig&)> words;        // the argument words
  std::function<void(Bench&)> values;         // their values when the code runs
  std::vector<std::uint8_t> expect;           // __PARAM1 onward; as many as registers filled
};

std::uint8_t Byte(std::uint32_t v, int i) { return static_cast<std::uint8_t>(v >> (8 * i)); }

std::vector<ArgCase> ArgumentCases() {
  std::vector<ArgCase> cases;
  auto none = [](Bench&) {};
  for (std::uint32_t v : kByteValues) {
    std::uint8_t b = static_cast<std::uint8_t>(v);
    auto setB = [b](Bench& bench) { bench.set_byte("b", b); };
    auto byteWord = [](const std::string& prefix) {
      return [prefix](StatementRig& rig) { rig.SetWord(4, rig.Byte("b", 0x15), prefix); };
    };
    std::uint16_t negative = static_cast<std::uint16_t>(0u - v);
    cases.push_back({"byte " + IntText(v) + " as WORD", {2}, byteWord(""), setB, {b, 0}});
    cases.push_back({"~byte " + IntText(v) + " as WORD", {2}, byteWord("~"), setB, {Byte(~v, 0), 0}});
    cases.push_back({"-byte " + IntText(v) + " as WORD", {2}, byteWord("-"), setB, {Byte(negative, 0), Byte(negative, 1)}});
    cases.push_back({"-byte " + IntText(v) + " as BYTE", {1}, byteWord("-"), setB, {Byte(negative, 0)}});
    auto element = [](const std::string& prefix) {
      return [prefix](StatementRig& rig) {
        Operand* arr = rig.Array("arr", IsBig(rig.chip()) ? 0x24 : 0x74, 8);
        rig.SetWord(4, rig.Element(*arr, "arr", arr->value, rig.Byte("idx", 0x13)), prefix);
      };
    };
    auto setElement = [b](Bench& bench) {
      bench.set_byte("idx", 5);
      bench.core().set_reg(bench.program().find("arr")->value + 5, b);
    };
    cases.push_back({"-arr(idx) = " + IntText(v) + " as WORD", {2}, element("-"), setElement,
                     {Byte(negative, 0), Byte(negative, 1)}});
    cases.push_back({"~arr(idx) = " + IntText(v) + " untyped", {0}, element("~"), setElement, {Byte(~v, 0)}});
    cases.push_back({"-arr(idx) = " + IntText(v) + " as BYTE", {1}, element("-"), setElement, {Byte(negative, 0)}});
  }
  for (const std::string& prefix : kPrefixes) {
    for (bool on : {false, true}) {
      std::uint8_t want = prefix == "~" ? !on : prefix == "-" ? (on ? 0xFF : 0) : on;
      cases.push_back({prefix + "bit " + IntText(on) + " as WORD", {2},
                       [prefix](StatementRig& rig) {
                         rig.Byte("flags", 0x16);
                         rig.SetWord(4, rig.Bit("f", "flags", 0x16, 3), prefix);
                       },
                       [on](Bench& bench) { bench.set_byte("flags", on ? 0x08 : 0xF7); },
                       {want, prefix == "-" ? want : std::uint8_t{0}}});
    }
  }
  // Constants: a negative one and a "-" take both bytes whatever the type; "~" complements both
  // bytes when two are passed.
  auto constant = [](const std::string& name, std::int32_t value, const std::string& prefix, bool word = false) {
    return [=](StatementRig& rig) {
      // A named constant gets its definition line; a number is its own text.
      bool named = word || name == "K";
      Operand* c = named ? rig.Constant(name, value, word) : rig.NewConstant(name, value);
      rig.SetWord(4, c, prefix);
    };
  };
  // A byte argument takes the low byte of any constant; the others take 16 bits of a negative one.
  cases.push_back({"K = -5 as BYTE", {1}, constant("K", -5, ""), none, {0xFB}});
  cases.push_back({"K = -5 untyped", {0}, constant("K", -5, ""), none, {0xFB, 0xFF}});
  cases.push_back({"-5 as BYTE", {1}, constant("5", 5, "-"), none, {0xFB}});
  cases.push_back({"-5 as WORD", {2}, constant("5", 5, "-"), none, {0xFB, 0xFF}});
  cases.push_back({"-128 as BYTE", {1}, constant("128", 128, "-"), none, {0x80}});
  cases.push_back({"-0 untyped", {0}, constant("0", 0, "-"), none, {0, 0}});
  cases.push_back({"5 as BYTE", {1}, constant("5", 5, ""), none, {5}});
  cases.push_back({"~5 as BYTE", {1}, constant("5", 5, "~"), none, {0xFA}});
  cases.push_back({"5 as WORD", {2}, constant("5", 5, ""), none, {5, 0}});
  cases.push_back({"~5 as WORD", {2}, constant("5", 5, "~"), none, {0xFA, 0xFF}});
  cases.push_back({"300 as BYTE", {1}, constant("300", 300, ""), none, {0x2C}});
  cases.push_back({"300 untyped", {0}, constant("300", 300, ""), none, {0x2C, 0x01}});
  cases.push_back({"WCON 5 untyped", {0}, constant("W5", 5, "", true), none, {5, 0}});
  cases.push_back({"~WCON 5 untyped", {0}, constant("W5", 5, "~", true), none, {0xFA, 0xFF}});
  cases.push_back({"-65535 untyped", {0}, constant("65535", 65535, "-"), none, {1, 0}});
  // Words.
  cases.push_back({"-wv as WORD", {2}, [](StatementRig& rig) { rig.SetWord(4, rig.Word("wv", 0x18), "-"); },
                   [](Bench& bench) { bench.set_word("wv", 0x1234); }, {0xCC, 0xED}});
  cases.push_back({"wv as BYTE", {1}, [](StatementRig& rig) { rig.SetWord(4, rig.Word("wv", 0x18)); },
                   [](Bench& bench) { bench.set_word("wv", 0x1234); }, {0x34}});
  // Whole arrays, untyped: one register per byte; "-" negates the whole number.
  constexpr std::uint32_t quad = 0x00FF0001;
  auto array = [](const std::string& prefix, int size) {
    return [=](StatementRig& rig) { rig.SetWord(4, rig.Array("quad", IsBig(rig.chip()) ? 0x34 : 0x94, size), prefix); };
  };
  auto setQuad = [](Bench& bench) {
    std::int32_t at = bench.program().find("quad")->value;
    for (int i = 0; i < 4; ++i) bench.core().set_reg(at + i, Byte(quad, i));
  };
  std::uint32_t negQuad = 0u - quad;
  cases.push_back({"quad", {0}, array("", 4), setQuad, {Byte(quad, 0), Byte(quad, 1), Byte(quad, 2), Byte(quad, 3)}});
  cases.push_back({"-quad", {0}, array("-", 4), setQuad,
                   {Byte(negQuad, 0), Byte(negQuad, 1), Byte(negQuad, 2), Byte(negQuad, 3)}});
  cases.push_back({"~triple", {0}, array("~", 3), setQuad, {Byte(~quad, 0), Byte(~quad, 1), Byte(~quad, 2)}});
  cases.push_back({"quad as WORD", {2}, array("", 4), setQuad, {Byte(quad, 0), Byte(quad, 1)}});
  // A fractional constant, most significant byte first; "-" turns the sign.
  auto fraction = [](const std::string& prefix) {
    return [prefix](StatementRig& rig) {
      float f = 1.5f;
      std::int32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      Operand* c = rig.NewConstant("1.5", bits);
      c->kind = kFloatConstant;
      rig.SetWord(4, c, prefix);
    };
  };
  cases.push_back({"#1.5", {0}, fraction(""), none, {0x3F, 0xC0, 0x00, 0x00}});
  cases.push_back({"-#1.5", {0}, fraction("-"), none, {0xBF, 0xC0, 0x00, 0x00}});
  // A bit of an element passes its value, 0 or 1, like a bit variable ("-" gives 0 or $FF).
  auto elementBit = [](const std::string& prefix, int bitNo) {
    return [=](StatementRig& rig) {
      Operand* flags = rig.Array("flags", IsBig(rig.chip()) ? 0x34 : 0x94, 2);
      Operand bit;
      InitArrayBit(bit, !IsBig(rig.chip()), "flags+1", flags->value + 1, nullptr, bitNo);
      rig.SetWord(4, rig.NewOperand(bit), prefix);
    };
  };
  auto setFlags = [](Bench& bench) {
    std::int32_t at = bench.program().find("flags")->value;
    bench.core().set_reg(at + 1, 0x08);
  };
  cases.push_back({"flags(1).3", {0}, elementBit("", 3), setFlags, {1}});
  cases.push_back({"flags(1).2", {0}, elementBit("", 2), setFlags, {0}});
  cases.push_back({"~flags(1).3", {1}, elementBit("~", 3), setFlags, {0}});
  cases.push_back({"-flags(1).3 as WORD", {2}, elementBit("-", 3), setFlags, {0xFF, 0xFF}});
  cases.push_back({"flags(1).3 as WORD", {2}, elementBit("", 3), setFlags, {1, 0}});
  // Two arguments declared WORD, BYTE: the byte widened, then the word's first byte.
  cases.push_back({"byte, word as WORD, BYTE", {2, 1},
                   [](StatementRig& rig) {
                     rig.SetWord(4, rig.Byte("b", 0x15));
                     rig.SetWord(6, rig.Word("wv", 0x18));
                   },
                   [](Bench& bench) {
                     bench.set_byte("b", 0x99);
                     bench.set_word("wv", 0x1234);
                   },
                   {0x99, 0, 0x34}});
  return cases;
}

TEST(SxSubArguments, EachKindReachesTheWorkRegisters) {
  for (const Chip& chip : kChips) {
    for (const ArgCase& c : ArgumentCases()) {
      StatementRig rig(chip);
      SubEntry sub;
      sub.Name = "SUB1";
      for (std::size_t t = 0; t < c.types.size(); ++t) sub.ArgType[t + 1] = c.types[t];
      rig.st.SubTable.push_back(sub);
      c.words(rig);
      SCOPED_TRACE(std::string(chip.name) + " " + c.what);
      int registers = Written(rig.st, LoadSubArguments, 1, 4);
      EXPECT_EQ(registers, static_cast<int>(c.expect.size()));
      std::string code = rig.TakeCode();
      Bench b = Assemble(rig, code);
      RunCode(b, c.values);
      for (std::size_t r = 0; r < c.expect.size(); ++r) {
        EXPECT_EQ(b.byte(StatementRig::Param(static_cast<int>(r) + 1)), c.expect[r]) << "register " << r + 1 << "\n" << code;
      }
      ExpectBankRestored(b, rig);
      EXPECT_EQ(rig.st.ErrorCount, 0) << rig.Err();
    }
  }
}

// A quoted text is placed in the code behind a jump, zero-terminated; its address is passed.
TEST(SxSubArguments, TextIsPlacedInTheCodeAndItsAddressPassed) {
  for (const Chip& chip : kChips) {
    StatementRig rig(chip);
    rig.SetWord(4, rig.NewConstant("\"Hi!\"", 'H'), "", "\"Hi!\"");
    EXPECT_EQ(Written(rig.st, LoadSubArguments, 0, 4), 2);
    std::string code = rig.TakeCode();
    Bench b = Assemble(rig, code);
    RunCode(b, [](Bench&) {});
    int at = b.byte("__PARAM1") | (b.byte("__PARAM2") << 8);
    ASSERT_LT(at + 3, b.program().size()) << code;
    std::string text;
    for (int i = 0; i < 4; ++i) text += static_cast<char>(b.program().words[static_cast<std::size_t>(at + i)].code);
    EXPECT_EQ(text, std::string("Hi!") + '\0') << chip.name << "\n" << code;
  }
}

// --- RestoreBank ------------------------------------------------------------------------------

// After FSR was pointed at an array, the restore makes a banked variable reachable again.
TEST(SxRestoreBank, MakesTheBankedVariablesReachable) {
  for (const Chip& chip : kChips) {
    for (bool namedVariable : {false, true}) {
      StatementRig rig(chip);
      Operand* v = rig.Byte("v", 0x16);
      if (namedVariable) rig.st.Symbols.CurrentBank = v;  // BANK v
      int words = Written(rig.st, RestoreBank);
      EXPECT_EQ(Counted(rig.st, RestoreBank), words);
      std::string code = rig.TakeCode() + "  MOV v,#77\n";
      Bench b = Assemble(rig, code, "  MOV FSR,#$72\n");
      EXPECT_EQ(CodeWords(b), words + 2);
      RunCode(b, [](Bench&) {});
      EXPECT_EQ(b.byte("v"), 77) << chip.name << (namedVariable ? " BANK v" : "");
    }
  }
}

}  // namespace
}  // namespace vortel::exec
