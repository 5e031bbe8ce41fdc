#include "core/values.hpp"

#include <cstdint>
#include <string>

#include "core/loaders.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"
#include "core/words.hpp"

namespace vortel {

namespace {

std::string Param(int n) { return "__PARAM" + IntText(n); }

// The operand of word k; a word without one is taken as the placeholder operand.
const Operand& ValueOperand(const CompilerState& st, int k) {
  const Operand* op = k >= 0 && k <= kCommentSlot ? st.Operands[static_cast<std::size_t>(k)] : nullptr;
  if (op == nullptr) op = st.Temp;
  return op != nullptr ? *op : WordOperand(st, k);
}

// Bytes of an element value: one per byte of the operand when untyped.
int ElementBytes(const Operand& op, ValueType type) {
  if (type == kByteArg) return 1;
  if (type == kWordArg) return 2;
  return op.OperandElementCount() > 1 ? op.OperandElementCount() : 1;
}

}  // namespace

ValueForm ValueFormOf(const CompilerState& st, int k, ValueType type) {
  const Operand& op = ValueOperand(st, k);
  const std::string& prefix = WordPrefix(st, k);
  switch (OperandKind(op)) {
    case kWordVar: return type == kByteArg ? ValueForm::kWordFirstByte : ValueForm::kWord;
    case kByteVar: return type == kWordArg ? ValueForm::kByteAsWord : ValueForm::kByte;
    case kArray: return ValueForm::kElement;
    case kBitVar: return type == kWordArg ? ValueForm::kBitAsWord : ValueForm::kBit;
    // A bit of an element passes its value, as a bit variable does, not its byte's address.
    case kArrayBit: return type == kWordArg ? ValueForm::kArrayBitAsWord : ValueForm::kArrayBit;
    case kConstant: {
      if (IsTextWord(st, k)) return ValueForm::kText;
      std::int32_t value = op.OperandAddress();
      // A negative value or a "-" needs its high byte too, unless the value is declared a
      // byte: then only the low byte goes, and the call passes the one byte it was declared to.
      if (value > 255 || value < 0 || prefix == "-") {
        return type == kByteArg ? ValueForm::kWordConstantLowByte : ValueForm::kWordConstant;
      }
      if (op.OperandElementCount() < 2 && type != kWordArg) return ValueForm::kByteConstant;
      // Two bytes of a constant: "~" complements both of them.
      if (prefix == "~") return ValueForm::kWordConstant;
      return ValueForm::kByteConstantAsWord;
    }
    case kFloatConstant: return ValueForm::kFraction;
    default: return ValueForm::kSymbolValue;
  }
}

int ValueRegisters(const CompilerState& st, ValueForm form, int k, ValueType type) {
  switch (form) {
    case ValueForm::kWordFirstByte:
    case ValueForm::kByte:
    case ValueForm::kBit:
    case ValueForm::kArrayBit:
    case ValueForm::kByteConstant:
    case ValueForm::kWordConstantLowByte:
      return 1;
    case ValueForm::kElement: return ElementBytes(ValueOperand(st, k), type);
    case ValueForm::kFraction: return 4;
    default: return 2;
  }
}

namespace {

// The load of one value into register r onward.
void LoadValue(CompilerState& st, CodeSink& sink, const Placement& p, int r) {
  const int k = p.word;
  const Operand& op = ValueOperand(st, k);
  const std::string& prefix = WordPrefix(st, k);
  std::string high = Param(r + 1);
  switch (p.form) {
    case ValueForm::kWord:
      LoadWordVarToParams(st, sink, k, r);
      break;
    case ValueForm::kWordFirstByte:
    case ValueForm::kByte:
      LoadByteVarToParam(st, sink, k, r);
      break;
    case ValueForm::kByteAsWord:
      LoadByteVarToParam(st, sink, k, r);
      if (prefix == "-") {
        // The 16-bit negative: the high byte is $FF unless the value was 0, which the INC of
        // the load left in Z.
        sink.Line("  MOV " + high + ",#$FF");
        sink.Line("  SNZ");
      }
      sink.Line("  CLR " + high);
      break;
    case ValueForm::kElement:
      // One bank restore after all the bytes.
      if (p.type == kWordArg) {
        EmitElementWordLoad(st, sink, op, prefix, r, false, true);
      } else {
        EmitElementBytesLoad(st, sink, op, prefix, r, ElementBytes(op, p.type), false, true);
      }
      break;
    case ValueForm::kBit:
      LoadBitVarToParam(st, sink, k, r);
      break;
    case ValueForm::kBitAsWord:
    case ValueForm::kArrayBitAsWord:
      if (p.form == ValueForm::kBitAsWord) {
        LoadBitVarToParam(st, sink, k, r);
      } else {
        LoadArrayBitToParam(st, sink, k, r);
      }
      // 0 and 1 widen with a clear high byte; the 0 or -1 of "-" copies its low byte.
      sink.Line(prefix == "-" ? "  MOV " + high + "," + Param(r) : "  CLR " + high);
      break;
    case ValueForm::kArrayBit:
      LoadArrayBitToParam(st, sink, k, r);
      break;
    case ValueForm::kText:
      LoadTextAddressParams(st, sink, k, r);
      break;
    case ValueForm::kByteConstant:
      LoadConstantParam(st, sink, k, r);
      break;
    case ValueForm::kWordConstant:
      LoadWordConstantParams(st, sink, k, r);
      break;
    case ValueForm::kWordConstantLowByte:
      LoadConstantLowByteParam(st, sink, k, r);
      break;
    case ValueForm::kByteConstantAsWord:
      LoadConstantParam(st, sink, k, r);
      sink.Line("  CLR " + high);
      break;
    case ValueForm::kFraction:
      LoadFractionParams(st, sink, k, r);
      break;
    case ValueForm::kSymbolValue:
      LoadSymbolValueParams(st, sink, k, r);
      break;
  }
}

// Registers as bits: bit n - 1 for __PARAMn.
using RegisterMask = std::uint8_t;

RegisterMask Span(int first, int count) {
  RegisterMask m = 0;
  for (int n = first; n < first + count && n <= kLastWorkRegister; ++n) {
    if (n >= 1) m = static_cast<RegisterMask>(m | (1u << (n - 1)));
  }
  return m;
}

bool IsW(const Operand& op) { return OperandKind(op) == kByteVar && EqualsUpper(op.OperandText(), "W"); }

// What a value's load reads of the work registers and of W.
struct Reads {
  RegisterMask registers = 0;
  bool w = false;
};

Reads ReadsOf(const CompilerState& st, const Placement& p) {
  Reads reads;
  const Operand* first = FindSymbol(st, "__PARAM1");
  if (first == nullptr) return reads;
  const std::int32_t p1 = first->OperandAddress();
  auto registerAt = [&](std::int32_t address, int count) {
    for (int b = 0; b < count; ++b) {
      const std::int32_t n = address + b - p1 + 1;
      if (n >= 1 && n <= kLastWorkRegister) reads.registers = static_cast<RegisterMask>(reads.registers | Span(n, 1));
    }
  };
  const Operand& op = ValueOperand(st, p.word);
  switch (OperandKind(op)) {
    case kByteVar:
      if (IsW(op)) {
        reads.w = true;
      } else {
        registerAt(op.OperandAddress(), 1);
      }
      break;
    case kWordVar: registerAt(op.OperandAddress(), p.form == ValueForm::kWordFirstByte ? 1 : 2); break;
    case kBitVar: registerAt(op.OperandAddress(), 1); break;
    case kArray:
    case kArrayBit: {
      const Operand* index = ArrayIndexOperand(op);
      if (index == nullptr) break;
      if (IsW(*index)) {
        reads.w = true;
      } else if (OperandKind(*index) == kByteVar || OperandKind(*index) == kWordVar) {
        registerAt(index->OperandAddress(), 1);
      }
      break;
    }
    default: break;
  }
  return reads;
}

// Only the plain copy of W into a register (and its widening by CLR) leaves W as it was.
bool KeepsW(const CompilerState& st, const Placement& p) {
  return IsWorkRegisterWord(st, p.word) && WordPrefix(st, p.word).empty() &&
         (p.form == ValueForm::kByte || p.form == ValueForm::kByteAsWord);
}

// A load still to be written: a value, or the copy of a value that a cycle parked in spare
// registers into the registers it belongs in.
struct Job {
  const Placement* value = nullptr;  // nullptr: a copy from `from`
  int to = 1;
  int from = 0;
  int count = 1;
  RegisterMask writes = 0;
  Reads reads;
  bool done = false;
  bool deferred = false;  // lends its registers to a cycle: written after every copy
};

// How the loads that read W are ordered.
enum class WOrder : std::uint8_t {
  kReadersFirst,  // before every other load, W taken back from a register that holds it
  kSavedFirst,    // W copied into a spare register first; each reader takes it back when needed
};

class Scheduler {
 public:
  // A trial run (`trial`) makes every choice of the real one and writes nothing.
  Scheduler(CompilerState& st, CodeSink& sink, const PlacementList& list, WOrder order, bool trial)
      : st_(st), sink_(sink), order_(order), trial_(trial) {
    for (int i = 0; i < list.count; ++i) {
      const Placement& p = list.items[static_cast<std::size_t>(i)];
      Job& j = jobs_[static_cast<std::size_t>(jobCount_++)];
      j.value = &p;
      j.to = p.first;
      j.count = p.registers;
      j.writes = Span(p.first, p.registers);
      j.reads = ReadsOf(st, p);
      taken_ = static_cast<RegisterMask>(taken_ | j.writes | j.reads.registers);
      read_ = static_cast<RegisterMask>(read_ | j.reads.registers);
    }
  }

  bool Run() {
    if (!(order_ == WOrder::kSavedFirst ? SaveW() : PlaceReadersOfW())) return false;
    // With a cycle and no register to spare, the values that read nothing wait, so that their
    // registers can carry a value of the cycle over.
    bool holdFree = HasCycle() && (taken_ & Span(1, kLastWorkRegister)) == Span(1, kLastWorkRegister);
    while (true) {
      Job* next = nullptr;
      Job* parked = nullptr;
      bool others = false;
      for (int i = 0; i < jobCount_; ++i) {
        const Job& j = jobs_[static_cast<std::size_t>(i)];
        if (!j.done && !Free(j)) others = true;
      }
      if (!others) holdFree = false;
      for (int i = 0; i < jobCount_; ++i) {
        Job& j = jobs_[static_cast<std::size_t>(i)];
        if (j.done) continue;
        if (holdFree && Free(j)) continue;
        if (Ready(j)) {
          next = &j;
          break;
        }
        // A cycle is broken at its smallest value.
        if (j.value != nullptr && (parked == nullptr || j.count < parked->count)) parked = &j;
      }
      if (next != nullptr) {
        Write(*next, next->to);
        continue;
      }
      if (parked == nullptr) {
        // Everything is written, or what is left waits on nothing that could move: refused
        // rather than left out.
        for (int i = 0; i < jobCount_; ++i) {
          const Job& j = jobs_[static_cast<std::size_t>(i)];
          if (!j.done) {
            failedWord_ = j.value != nullptr ? j.value->word : 0;
            return false;
          }
        }
        return true;
      }
      if (!Park(*parked)) return false;
    }
  }

  int failedWord() const { return failedWord_; }

 private:
  // No other load still to be written reads what j writes.
  bool Ready(const Job& j) const {
    for (int i = 0; i < jobCount_; ++i) {
      const Job& o = jobs_[static_cast<std::size_t>(i)];
      if (&o == &j || o.done) continue;
      if ((o.reads.registers & j.writes) != 0) return false;
      if (j.deferred && o.value == nullptr) return false;
    }
    return true;
  }

  // Whether some loads wait for each other all round, whatever the order.
  bool HasCycle() const {
    std::array<bool, 2 * kLastWorkRegister> gone{};
    for (bool progress = true; progress;) {
      progress = false;
      for (int i = 0; i < jobCount_; ++i) {
        const Job& j = jobs_[static_cast<std::size_t>(i)];
        if (j.done || gone[static_cast<std::size_t>(i)]) continue;
        bool blocked = false;
        for (int o = 0; o < jobCount_; ++o) {
          const Job& other = jobs_[static_cast<std::size_t>(o)];
          if (o != i && !other.done && !gone[static_cast<std::size_t>(o)] && (other.reads.registers & j.writes) != 0) {
            blocked = true;
          }
        }
        if (!blocked) {
          gone[static_cast<std::size_t>(i)] = true;
          progress = true;
        }
      }
    }
    for (int i = 0; i < jobCount_; ++i) {
      if (!jobs_[static_cast<std::size_t>(i)].done && !gone[static_cast<std::size_t>(i)]) return true;
    }
    return false;
  }

  // A value that reads no register and not W (a constant, a variable elsewhere) can be loaded
  // last of all: until then its registers can carry a value over.
  bool Free(const Job& j) const { return j.value != nullptr && !j.done && j.reads.registers == 0 && !j.reads.w; }

  void Emit(const std::string& line) {
    if (!trial_) sink_.Line(line);
  }

  void Write(Job& j, int r) {
    const bool readsW = j.value != nullptr && j.reads.w;
    if (readsW && wHolder_ != 0 && !wHeld_) Emit("  MOV W," + Param(wHolder_));
    if (j.value != nullptr) {
      if (!trial_) LoadValue(st_, sink_, *j.value, r);
    } else {
      for (int b = 0; b < j.count; ++b) Emit("  MOV " + Param(j.to + b) + "," + Param(j.from + b));
    }
    j.done = true;
    // Only the plain copy of W leaves W as it was; every other load, and every copy between
    // registers, goes through W.
    wHeld_ = readsW && wHeld_ && KeepsW(st_, *j.value);
    if (readsW && wHolder_ != 0 && !WReadersLeft()) {
      // W is needed no more: its register may carry a value over.
      const RegisterMask m = static_cast<RegisterMask>(~Span(wHolder_, 1));
      taken_ = static_cast<RegisterMask>(taken_ & m);
      lent_ = static_cast<RegisterMask>(lent_ & m);
      read_ = static_cast<RegisterMask>(read_ & m);
      wHolder_ = 0;
    }
  }

  bool WReadersLeft() const {
    for (int i = 0; i < jobCount_; ++i) {
      const Job& j = jobs_[static_cast<std::size_t>(i)];
      if (!j.done && j.value != nullptr && j.reads.w) return true;
    }
    return false;
  }

  // W goes into a register that no value uses (or that a value loaded last fills) before any
  // load; the loads that read W then read that register too, so it keeps W until the last of
  // them, and each of them takes W back from it unless W still holds it.
  bool SaveW() {
    if (!WReadersLeft()) return true;
    const int holder = Spare(1);
    if (holder == 0) {
      for (int i = 0; i < jobCount_; ++i) {
        const Job& j = jobs_[static_cast<std::size_t>(i)];
        if (j.reads.w && failedWord_ == 0) failedWord_ = j.value->word;
      }
      return false;
    }
    Emit("  MOV " + Param(holder) + ",W");
    wHolder_ = holder;
    wHeld_ = true;
    for (int i = 0; i < jobCount_; ++i) {
      Job& j = jobs_[static_cast<std::size_t>(i)];
      if (!j.reads.w) continue;
      j.reads.registers = static_cast<RegisterMask>(j.reads.registers | Span(holder, 1));
      read_ = static_cast<RegisterMask>(read_ | Span(holder, 1));
    }
    return true;
  }

  // Registers that no value uses, count of them in a row; 0 when there are none.
  int Spare(int count) {
    for (int n = 1; n + count - 1 <= kLastWorkRegister; ++n) {
      const RegisterMask m = Span(n, count);
      if ((taken_ & m) == 0) {
        taken_ = static_cast<RegisterMask>(taken_ | m);
        return n;
      }
    }
    // Else registers that only values loaded last of all will fill.
    RegisterMask lendable = static_cast<RegisterMask>(~taken_ & Span(1, kLastWorkRegister));
    for (int i = 0; i < jobCount_; ++i) {
      const Job& j = jobs_[static_cast<std::size_t>(i)];
      if (Free(j)) lendable = static_cast<RegisterMask>(lendable | j.writes);
    }
    lendable = static_cast<RegisterMask>(lendable & ~read_ & ~lent_);
    for (int n = 1; n + count - 1 <= kLastWorkRegister; ++n) {
      const RegisterMask m = Span(n, count);
      if ((lendable & m) != m) continue;
      for (int i = 0; i < jobCount_; ++i) {
        Job& j = jobs_[static_cast<std::size_t>(i)];
        if (Free(j) && (j.writes & m) != 0) j.deferred = true;
      }
      taken_ = static_cast<RegisterMask>(taken_ | m);
      lent_ = static_cast<RegisterMask>(lent_ | m);
      return n;
    }
    return 0;
  }

  // Loads j into spare registers now and adds the copy into its own registers as a later job.
  bool Park(Job& j) {
    const int spare = Spare(j.count);
    if (spare == 0) {
      failedWord_ = j.value->word;
      return false;
    }
    Write(j, spare);
    Job& copy = jobs_[static_cast<std::size_t>(jobCount_++)];
    copy.to = j.to;
    copy.from = spare;
    copy.count = j.count;
    copy.writes = j.writes;
    copy.reads.registers = Span(spare, j.count);
    return true;
  }

  // Every other load goes through W, so the loads that read W come first: the plain copies of
  // W, which leave it as it was, then the others, each after W is taken back from a register
  // that holds it.
  bool PlaceReadersOfW() {
    int holder = 0;
    int changers = 0;
    for (int i = 0; i < jobCount_; ++i) {
      Job& j = jobs_[static_cast<std::size_t>(i)];
      if (!j.reads.w) continue;
      if (KeepsW(st_, *j.value)) {
        if (Ready(j)) {
          Write(j, j.to);
          holder = j.to;
        } else {
          if (!Park(j)) return false;
          holder = jobs_[static_cast<std::size_t>(jobCount_ - 1)].from;
        }
      } else {
        ++changers;
      }
    }
    if (changers == 0) return true;
    int saved = 0;  // a spare register given to W alone
    if (changers > 1 && holder == 0) {
      saved = Spare(1);
      if (saved == 0) {
        for (int i = 0; i < jobCount_; ++i) {
          const Job& j = jobs_[static_cast<std::size_t>(i)];
          if (j.reads.w && !j.done) failedWord_ = j.value->word;
        }
        return false;
      }
      Emit("  MOV " + Param(saved) + ",W");
      holder = saved;
    }
    int seen = 0;
    for (int i = 0; i < jobCount_; ++i) {
      Job& j = jobs_[static_cast<std::size_t>(i)];
      if (!j.reads.w || j.done) continue;
      if (seen > 0) Emit("  MOV W," + Param(holder));
      // After the last of them W is needed no more: its register may carry a value over.
      if (++seen == changers && saved != 0) {
        const RegisterMask m = static_cast<RegisterMask>(~Span(saved, 1));
        taken_ = static_cast<RegisterMask>(taken_ & m);
        lent_ = static_cast<RegisterMask>(lent_ & m);
      }
      if (Ready(j)) {
        Write(j, j.to);
      } else if (!Park(j)) {
        return false;
      }
    }
    return true;
  }

  CompilerState& st_;
  CodeSink& sink_;
  WOrder order_;
  bool trial_;
  int wHolder_ = 0;     // the register that keeps W for the loads that read it (kSavedFirst)
  bool wHeld_ = false;  // W still holds the value it had when the statement began
  std::array<Job, 2 * kLastWorkRegister> jobs_{};
  int jobCount_ = 0;
  RegisterMask taken_ = 0;  // registers of a value, read by one, or carrying one over
  RegisterMask read_ = 0;   // registers some value reads
  RegisterMask lent_ = 0;   // registers of values loaded last, carrying another value meanwhile
  int failedWord_ = 0;
};

}  // namespace

int PlaceValues(CompilerState& st, CodeSink& sink, const PlacementList& list) {
  const int start = sink.Words();
  // The loads that read W first, where that can be done; else W saved first, so that loads
  // which must come before theirs (they read the registers those fill) may go through W.
  for (const WOrder order : {WOrder::kReadersFirst, WOrder::kSavedFirst}) {
    if (Scheduler(st, sink, list, order, true).Run()) {
      Scheduler(st, sink, list, order, false).Run();
      return sink.Words() - start;
    }
  }
  // Every work register is a value's, or keeps W, and the values go round among them: there is
  // no register to carry one of them over.
  Scheduler refused(st, sink, list, WOrder::kReadersFirst, true);
  refused.Run();
  sink.Report(Err::kInvalidParameterCount, refused.failedWord());
  return sink.Words() - start;
}

// --- LoadSubArguments ------------------------------------------------------------------------

namespace {

ValueType DeclaredType(const CompilerState& st, int subIndex, int k) {
  if (subIndex < 1 || subIndex > static_cast<int>(st.SubTable.size())) return kUntyped;
  int entry = k / 2 - 1;
  if (entry < 1 || entry > 5) return kUntyped;
  return static_cast<ValueType>(
      st.SubTable[static_cast<std::size_t>(subIndex - 1)].ArgType[static_cast<std::size_t>(entry)]);
}

}  // namespace

int LoadSubArguments(CompilerState& st, CodeSink& sink, int subIndex, int firstWord) {
  PlacementList list;
  bool tooMany = false;
  int r = 1;
  for (int k = firstWord; k >= 1 && k <= st.ParamCount; k += 2) {
    if (st.Operands[static_cast<std::size_t>(k)] == nullptr && st.Temp == nullptr) continue;
    const ValueType type = DeclaredType(st, subIndex, k);
    const ValueForm form = ValueFormOf(st, k, type);
    const int registers = ValueRegisters(st, form, k, type);
    if (r + registers - 1 > kLastWorkRegister) {
      tooMany = true;
    } else {
      list.items[static_cast<std::size_t>(list.count++)] = {k, type, form, r, registers};
    }
    r += registers;
  }
  PlaceValues(st, sink, list);
  if (tooMany && subIndex == 0) sink.Report(Err::kInvalidParameterCount, 0);
  return r - 1;
}

}  // namespace vortel
