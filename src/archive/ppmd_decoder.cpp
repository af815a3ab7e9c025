#include "archive/ppmd_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "archive/archive_error.h"

#if defined(__GNUC__)
#define QM_LIKELY(x) __builtin_expect(!!(x), 1)
#else
#define QM_LIKELY(x) (x)
#endif

namespace qm::archive {
namespace {

constexpr unsigned kMinOrder = 2;
constexpr unsigned kMaxOrder = 64;
constexpr uint32_t kMinMemory = 1u << 11;
constexpr uint32_t kMaxMemory = 0xFFFFFFFFu - 12 * 3;

constexpr unsigned kUnitSize = 12;
constexpr unsigned kIndexCount = 4 + 4 + 4 + 26;  // unit counts 1-4, 6-12, 15-24, 28-128
constexpr unsigned kMaxFreq = 124;
constexpr unsigned kIntBits = 7;
constexpr unsigned kPeriodBits = 7;
constexpr unsigned kBinScale = 1u << (kIntBits + kPeriodBits);
constexpr uint32_t kTopValue = 1u << 24;
constexpr uint32_t kBottomValue = 1u << 15;

const uint16_t kInitBinEsc[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};
const uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

// The records of the model's memory, as the format lays them out.
struct State {
  uint8_t symbol;
  uint8_t freq;
  uint16_t successorLow;
  uint16_t successorHigh;
};
struct Context {
  uint16_t numStats;
  uint16_t summFreq;  // with numStats == 1 the single state lies here
  uint32_t stats;
  uint32_t suffix;
};
struct See {
  uint16_t summ;
  uint8_t shift;
  uint8_t count;
};
// A free block while free blocks are glued: stamp 0 overlays a context's
// statistics count (never 0) or a state's symbol and frequency (never 0).
struct Node {
  uint16_t stamp;
  uint16_t nu;
  uint32_t next;
  uint32_t prev;
};
static_assert(sizeof(State) == 6 && sizeof(Context) == kUnitSize && sizeof(Node) == kUnitSize, "record layout");

inline uint32_t Successor(const State* s) { return s->successorLow | (static_cast<uint32_t>(s->successorHigh) << 16); }
inline void SetSuccessor(State* s, uint32_t v) {
  s->successorLow = static_cast<uint16_t>(v);
  s->successorHigh = static_cast<uint16_t>(v >> 16);
}
inline void SwapStates(State* a, State* b) {
  State t = *a;
  *a = *b;
  *b = t;
}

[[noreturn]] void Damaged(const char* what) { Fail(ErrorKind::DataError, std::string("PPMd data is damaged: ") + what); }

}  // namespace

PpmdProperties ParsePpmdProperties(const uint8_t* data, size_t size) {
  if (size != 5) Fail(ErrorKind::BadArchive, "Invalid PPMd coder properties");
  PpmdProperties p;
  p.order = data[0];
  p.memorySize = static_cast<uint32_t>(data[1]) | (static_cast<uint32_t>(data[2]) << 8) |
                 (static_cast<uint32_t>(data[3]) << 16) | (static_cast<uint32_t>(data[4]) << 24);
  if (p.order < kMinOrder || p.order > kMaxOrder || p.memorySize < kMinMemory || p.memorySize > kMaxMemory) {
    Fail(ErrorKind::BadArchive, "Invalid PPMd order or memory size");
  }
  return p;
}

struct PpmdDecoder::Model {
  // --- memory ---------------------------------------------------------------
  std::unique_ptr<uint8_t[]> memory;
  uint8_t* base = nullptr;  // offsets are relative to this; 0 is "none"
  uint32_t size = 0;
  uint32_t alignOffset = 0;
  uint8_t* text = nullptr;        // raw history grows up from the bottom ...
  uint8_t* unitsStart = nullptr;  // ... to here, where the units begin
  uint8_t* loUnit = nullptr;      // units handed out upwards from unitsStart
  uint8_t* hiUnit = nullptr;      // contexts handed out downwards from the top
  uint32_t glueCount = 0;
  uint32_t freeList[kIndexCount] = {};
  uint8_t indexToUnits[kIndexCount];
  uint8_t unitsToIndex[128];

  // --- model ------------------------------------------------------------------
  Context* minContext = nullptr;
  Context* maxContext = nullptr;
  State* foundState = nullptr;
  unsigned orderFall = 0, initEsc = 0, prevSuccess = 0, maxOrder = 0, hiBitsFlag = 0;
  int32_t runLength = 0, initRL = 0;
  uint8_t ns2Index[256], ns2BsIndex[256], hb2Flag[256];
  See dummySee;
  See see[25][16];
  uint16_t binSumm[128][64];

  // --- range decoder and its input -----------------------------------------
  uint32_t range = 0, code = 0;
  InputBuffer in;
  const uint8_t* cur = nullptr;
  const uint8_t* end = nullptr;
  unsigned overrun = 0;

  Model(const PpmdProperties& props, InStream& source) : in(source) {
    cur = end = in.data();
    for (unsigned i = 0, k = 0; i < kIndexCount; ++i) {
      unsigned step = i >= 12 ? 4 : (i >> 2) + 1;
      do unitsToIndex[k++] = static_cast<uint8_t>(i); while (--step);
      indexToUnits[i] = static_cast<uint8_t>(k);
    }
    ns2BsIndex[0] = 0 << 1;
    ns2BsIndex[1] = 1 << 1;
    std::memset(ns2BsIndex + 2, 2 << 1, 9);
    std::memset(ns2BsIndex + 11, 3 << 1, 256 - 11);
    unsigned i = 0;
    for (; i < 3; ++i) ns2Index[i] = static_cast<uint8_t>(i);
    for (unsigned m = i, k = 1; i < 256; ++i) {
      ns2Index[i] = static_cast<uint8_t>(m);
      if (--k == 0) k = (++m) - 2;
    }
    std::memset(hb2Flag, 0, 0x40);
    std::memset(hb2Flag + 0x40, 8, 0x100 - 0x40);

    size = props.memorySize;
    alignOffset = 4 - (size & 3);
    // One unit more than the model uses: the head of the free-block list while
    // blocks are glued.
    const uint64_t total = uint64_t{alignOffset} + size + kUnitSize;
    if (total > SIZE_MAX / 2) Fail(ErrorKind::OutOfMemory, "The PPMd model does not fit in memory");
    memory.reset(new (std::nothrow) uint8_t[static_cast<size_t>(total)]);
    if (!memory) {
      Fail(ErrorKind::OutOfMemory, "Cannot allocate a PPMd model of " + std::to_string(size >> 20) + " MiB");
    }
    base = memory.get();
    // Offset 0 means "none"; keep what lies there defined.
    std::memset(base, 0, alignOffset);
    maxOrder = props.order;
    restart();
    dummySee.shift = kPeriodBits;
    dummySee.summ = 0;
    dummySee.count = 64;
  }

  // --- addressing -------------------------------------------------------------
  uint32_t ref(const void* p) const { return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - base); }
  Context* ctx(uint32_t r) const { return reinterpret_cast<Context*>(base + r); }
  State* stats(const Context* c) const { return reinterpret_cast<State*>(base + c->stats); }
  static State* oneState(Context* c) { return reinterpret_cast<State*>(&c->summFreq); }
  Context* suffix(const Context* c) const { return ctx(c->suffix); }
  Node* node(uint32_t r) const { return reinterpret_cast<Node*>(base + r); }
  unsigned i2u(unsigned index) const { return indexToUnits[index]; }
  unsigned u2i(unsigned units) const { return unitsToIndex[units - 1]; }
  static uint32_t u2b(unsigned units) { return units * kUnitSize; }

  // --- allocator --------------------------------------------------------------
  void insertNode(void* p, unsigned index) {
    uint32_t head = freeList[index];
    std::memcpy(p, &head, 4);
    freeList[index] = ref(p);
  }
  void* removeNode(unsigned index) {
    uint8_t* p = base + freeList[index];
    std::memcpy(&freeList[index], p, 4);
    return p;
  }
  void splitBlock(void* ptr, unsigned oldIndex, unsigned newIndex) {
    const unsigned nu = i2u(oldIndex) - i2u(newIndex);
    uint8_t* p = static_cast<uint8_t*>(ptr) + u2b(i2u(newIndex));
    unsigned i = u2i(nu);
    if (i2u(i) != nu) {
      const unsigned k = i2u(--i);
      insertNode(p + u2b(k), nu - k - 1);
    }
    insertNode(p, i);
  }

  // Joins neighbouring free blocks and sorts them into the lists again.
  void glueFreeBlocks() {
    const uint32_t head = alignOffset + size;
    uint32_t n = head;
    glueCount = 255;
    for (unsigned i = 0; i < kIndexCount; ++i) {
      const uint16_t nu = static_cast<uint16_t>(i2u(i));
      uint32_t next = freeList[i];
      freeList[i] = 0;
      while (next != 0) {
        Node* nd = node(next);
        const uint32_t following = *reinterpret_cast<const uint32_t*>(nd);
        nd->next = n;
        node(n)->prev = next;
        n = next;
        next = following;
        nd->stamp = 0;
        nd->nu = nu;
      }
    }
    node(head)->stamp = 1;
    node(head)->next = n;
    node(n)->prev = head;
    if (loUnit != hiUnit) reinterpret_cast<Node*>(loUnit)->stamp = 1;

    while (n != head) {
      Node* nd = node(n);
      uint32_t nu = nd->nu;
      for (;;) {
        Node* nd2 = nd + nu;
        nu += nd2->nu;
        if (nd2->stamp != 0 || nu >= 0x10000) break;
        node(nd2->prev)->next = nd2->next;
        node(nd2->next)->prev = nd2->prev;
        nd->nu = static_cast<uint16_t>(nu);
      }
      n = nd->next;
    }

    for (n = node(head)->next; n != head;) {
      Node* nd = node(n);
      const uint32_t next = nd->next;
      unsigned nu = nd->nu;
      for (; nu > 128; nu -= 128, nd += 128) insertNode(nd, kIndexCount - 1);
      unsigned i = u2i(nu);
      if (i2u(i) != nu) {
        const unsigned k = i2u(--i);
        insertNode(nd + k, nu - k - 1);
      }
      insertNode(nd, i);
      n = next;
    }
  }

  void* allocUnitsRare(unsigned index) {
    if (glueCount == 0) {
      glueFreeBlocks();
      if (freeList[index] != 0) return removeNode(index);
    }
    unsigned i = index;
    do {
      if (++i == kIndexCount) {
        const uint32_t bytes = u2b(i2u(index));
        --glueCount;
        if (static_cast<uint32_t>(unitsStart - text) > bytes) return unitsStart -= bytes;
        return nullptr;
      }
    } while (freeList[i] == 0);
    void* block = removeNode(i);
    splitBlock(block, i, index);
    return block;
  }

  void* allocUnits(unsigned index) {
    if (freeList[index] != 0) return removeNode(index);
    const uint32_t bytes = u2b(i2u(index));
    if (bytes <= static_cast<uint32_t>(hiUnit - loUnit)) {
      void* p = loUnit;
      loUnit += bytes;
      return p;
    }
    return allocUnitsRare(index);
  }

  void* shrinkUnits(void* oldPtr, unsigned oldNu, unsigned newNu) {
    const unsigned i0 = u2i(oldNu), i1 = u2i(newNu);
    if (i0 == i1) return oldPtr;
    if (freeList[i1] != 0) {
      void* p = removeNode(i1);
      std::memcpy(p, oldPtr, u2b(newNu));
      insertNode(oldPtr, i0);
      return p;
    }
    splitBlock(oldPtr, i0, i1);
    return oldPtr;
  }

  // --- model ------------------------------------------------------------------
  void restart() {
    std::memset(freeList, 0, sizeof freeList);
    text = base + alignOffset;
    hiUnit = text + size;
    loUnit = unitsStart = hiUnit - size / 8 / kUnitSize * 7 * kUnitSize;
    glueCount = 0;

    orderFall = maxOrder;
    runLength = initRL = -static_cast<int32_t>(maxOrder < 12 ? maxOrder : 12) - 1;
    prevSuccess = 0;

    hiUnit -= kUnitSize;
    minContext = maxContext = reinterpret_cast<Context*>(hiUnit);
    minContext->suffix = 0;
    minContext->numStats = 256;
    minContext->summFreq = 256 + 1;
    foundState = reinterpret_cast<State*>(loUnit);
    loUnit += u2b(256 / 2);
    minContext->stats = ref(foundState);
    for (unsigned i = 0; i < 256; ++i) {
      State* s = &foundState[i];
      s->symbol = static_cast<uint8_t>(i);
      s->freq = 1;
      SetSuccessor(s, 0);
    }
    for (unsigned i = 0; i < 128; ++i) {
      for (unsigned k = 0; k < 8; ++k) {
        const uint16_t v = static_cast<uint16_t>(kBinScale - kInitBinEsc[k] / (i + 2));
        for (unsigned m = 0; m < 64; m += 8) binSumm[i][k + m] = v;
      }
    }
    for (unsigned i = 0; i < 25; ++i) {
      for (unsigned k = 0; k < 16; ++k) {
        See& s = see[i][k];
        s.shift = kPeriodBits - 4;
        s.summ = static_cast<uint16_t>((5 * i + 10) << s.shift);
        s.count = 4;
      }
    }
  }

  // The contexts one order up from minContext along the states just used;
  // null when memory ran out.
  Context* createSuccessors(bool skip) {
    Context* c = minContext;
    const uint32_t upBranch = Successor(foundState);
    State* ps[kMaxOrder];
    unsigned numPs = 0;
    if (!skip) ps[numPs++] = foundState;
    while (c->suffix) {
      c = suffix(c);
      State* s;
      if (c->numStats != 1) {
        for (s = stats(c); s->symbol != foundState->symbol; ++s) {
        }
      } else {
        s = oneState(c);
      }
      const uint32_t successor = Successor(s);
      if (successor != upBranch) {
        c = ctx(successor);
        if (numPs == 0) return c;
        break;
      }
      ps[numPs++] = s;
    }

    State upState;
    upState.symbol = base[upBranch];
    SetSuccessor(&upState, upBranch + 1);
    if (c->numStats == 1) {
      upState.freq = oneState(c)->freq;
    } else {
      State* s;
      for (s = stats(c); s->symbol != upState.symbol; ++s) {
      }
      const uint32_t cf = s->freq - 1u;
      const uint32_t s0 = c->summFreq - c->numStats - cf;
      upState.freq = static_cast<uint8_t>(1 + ((2 * cf <= s0) ? (5 * cf > s0) : ((2 * cf + 3 * s0 - 1) / (2 * s0))));
    }

    do {
      Context* c1;
      if (hiUnit != loUnit) {
        hiUnit -= kUnitSize;
        c1 = reinterpret_cast<Context*>(hiUnit);
      } else if (freeList[0] != 0) {
        c1 = static_cast<Context*>(removeNode(0));
      } else {
        c1 = static_cast<Context*>(allocUnitsRare(0));
        if (!c1) return nullptr;
      }
      c1->numStats = 1;
      *oneState(c1) = upState;
      c1->suffix = ref(c);
      SetSuccessor(ps[--numPs], ref(c1));
      c = c1;
    } while (numPs != 0);
    return c;
  }

  void updateModel() {
    uint32_t fSuccessor = Successor(foundState);
    if (foundState->freq < kMaxFreq / 4 && minContext->suffix != 0) {
      Context* c = suffix(minContext);
      if (c->numStats == 1) {
        State* s = oneState(c);
        if (s->freq < 32) ++s->freq;
      } else {
        State* s = stats(c);
        if (s->symbol != foundState->symbol) {
          do ++s; while (s->symbol != foundState->symbol);
          if (s[0].freq >= s[-1].freq) {
            SwapStates(&s[0], &s[-1]);
            --s;
          }
        }
        if (s->freq < kMaxFreq - 9) {
          s->freq += 2;
          c->summFreq += 2;
        }
      }
    }

    if (orderFall == 0) {
      minContext = maxContext = createSuccessors(true);
      if (!minContext) {
        restart();
        return;
      }
      SetSuccessor(foundState, ref(minContext));
      return;
    }

    *text++ = foundState->symbol;
    uint32_t successor = ref(text);
    if (text >= unitsStart) {
      restart();
      return;
    }

    if (fSuccessor) {
      // A successor at or below the text is raw history, not a context yet.
      if (fSuccessor <= successor) {
        Context* cs = createSuccessors(false);
        if (!cs) {
          restart();
          return;
        }
        fSuccessor = ref(cs);
      }
      if (--orderFall == 0) {
        successor = fSuccessor;
        text -= (maxContext != minContext);
      }
    } else {
      SetSuccessor(foundState, successor);
      fSuccessor = ref(minContext);
    }

    const unsigned ns = minContext->numStats;
    const uint32_t s0 = minContext->summFreq - ns - (foundState->freq - 1u);
    for (Context* c = maxContext; c != minContext; c = suffix(c)) {
      const unsigned ns1 = c->numStats;
      if (ns1 != 1) {
        if ((ns1 & 1) == 0) {
          // The statistics fill their units: move them into one unit more.
          const unsigned oldNu = ns1 >> 1;
          const unsigned i = u2i(oldNu);
          if (i != u2i(oldNu + 1)) {
            void* p = allocUnits(i + 1);
            if (!p) {
              restart();
              return;
            }
            void* oldPtr = stats(c);
            std::memcpy(p, oldPtr, u2b(oldNu));
            insertNode(oldPtr, i);
            c->stats = ref(p);
          }
        }
        c->summFreq = static_cast<uint16_t>(c->summFreq + (2 * ns1 < ns) +
                                            2 * ((4 * ns1 <= ns) & (c->summFreq <= 8 * ns1)));
      } else {
        State* s = static_cast<State*>(allocUnits(0));
        if (!s) {
          restart();
          return;
        }
        *s = *oneState(c);
        c->stats = ref(s);
        if (s->freq < kMaxFreq / 4 - 1) {
          s->freq = static_cast<uint8_t>(s->freq << 1);
        } else {
          s->freq = kMaxFreq - 4;
        }
        c->summFreq = static_cast<uint16_t>(s->freq + initEsc + (ns > 3));
      }
      uint32_t cf = 2 * static_cast<uint32_t>(foundState->freq) * (c->summFreq + 6u);
      const uint32_t sf = s0 + c->summFreq;
      if (cf < 6 * sf) {
        cf = 1 + (cf > sf) + (cf >= 4 * sf);
        c->summFreq = static_cast<uint16_t>(c->summFreq + 3);
      } else {
        cf = 4 + (cf >= 9 * sf) + (cf >= 12 * sf) + (cf >= 15 * sf);
        c->summFreq = static_cast<uint16_t>(c->summFreq + cf);
      }
      State* s = stats(c) + ns1;
      SetSuccessor(s, successor);
      s->symbol = foundState->symbol;
      s->freq = static_cast<uint8_t>(cf);
      c->numStats = static_cast<uint16_t>(ns1 + 1);
    }
    maxContext = minContext = ctx(fSuccessor);
  }

  void rescale() {
    State* const first = stats(minContext);
    State* s = foundState;
    // The state just used moves to the front.
    if (s != first) {
      State tmp = *s;
      do s[0] = s[-1]; while (--s != first);
      *s = tmp;
    }
    unsigned escFreq = minContext->summFreq - s->freq;
    s->freq += 4;
    const unsigned adder = orderFall != 0;
    s->freq = static_cast<uint8_t>((s->freq + adder) >> 1);
    unsigned sumFreq = s->freq;

    unsigned i = minContext->numStats - 1u;
    do {
      escFreq -= (++s)->freq;
      s->freq = static_cast<uint8_t>((s->freq + adder) >> 1);
      sumFreq += s->freq;
      if (s[0].freq > s[-1].freq) {
        State* s1 = s;
        State tmp = *s1;
        do s1[0] = s1[-1]; while (--s1 != first && tmp.freq > s1[-1].freq);
        *s1 = tmp;
      }
    } while (--i);

    if (s->freq == 0) {
      const unsigned numStats = minContext->numStats;
      do ++i; while ((--s)->freq == 0);
      escFreq += i;
      minContext->numStats = static_cast<uint16_t>(minContext->numStats - i);
      if (minContext->numStats == 1) {
        State tmp = *first;
        do {
          tmp.freq = static_cast<uint8_t>(tmp.freq - (tmp.freq >> 1));
          escFreq >>= 1;
        } while (escFreq > 1);
        insertNode(first, u2i((numStats + 1) >> 1));
        *(foundState = oneState(minContext)) = tmp;
        return;
      }
      const unsigned n0 = (numStats + 1) >> 1, n1 = (minContext->numStats + 1u) >> 1;
      if (n0 != n1) minContext->stats = ref(shrinkUnits(first, n0, n1));
    }
    minContext->summFreq = static_cast<uint16_t>(sumFreq + escFreq - (escFreq >> 1));
    foundState = stats(minContext);
  }

  See* makeEscFreq(unsigned numMasked, uint32_t& escFreq) {
    const unsigned numStats = minContext->numStats;
    if (numStats == 256) {
      escFreq = 1;
      return &dummySee;
    }
    const unsigned nonMasked = numStats - numMasked;
    See* s = see[ns2Index[nonMasked - 1]] + (nonMasked < static_cast<unsigned>(suffix(minContext)->numStats) - numStats) +
             2 * static_cast<unsigned>(minContext->summFreq < 11 * numStats) + 4 * static_cast<unsigned>(numMasked > nonMasked) +
             hiBitsFlag;
    const unsigned r = s->summ >> s->shift;
    s->summ = static_cast<uint16_t>(s->summ - r);
    escFreq = r + (r == 0);
    return s;
  }

  static void updateSee(See* s) {
    if (s->shift < kPeriodBits && --s->count == 0) {
      s->summ = static_cast<uint16_t>(s->summ << 1);
      s->count = static_cast<uint8_t>(3 << s->shift++);
    }
  }

  void nextContext() {
    Context* c = ctx(Successor(foundState));
    if (orderFall == 0 && reinterpret_cast<uint8_t*>(c) > text) {
      minContext = maxContext = c;
    } else {
      updateModel();
    }
  }

  void update1() {
    State* s = foundState;
    s->freq += 4;
    minContext->summFreq += 4;
    if (s[0].freq > s[-1].freq) {
      SwapStates(&s[0], &s[-1]);
      foundState = --s;
      if (s->freq > kMaxFreq) rescale();
    }
    nextContext();
  }

  void update1First() {
    prevSuccess = 2 * foundState->freq > minContext->summFreq;
    runLength += prevSuccess;
    minContext->summFreq += 4;
    if ((foundState->freq += 4) > kMaxFreq) rescale();
    nextContext();
  }

  void update2() {
    foundState->freq += 4;
    minContext->summFreq += 4;
    if (foundState->freq > kMaxFreq) rescale();
    runLength = initRL;
    updateModel();
  }

  void updateBin() {
    foundState->freq = static_cast<uint8_t>(foundState->freq + (foundState->freq < 128 ? 1 : 0));
    prevSuccess = 1;
    ++runLength;
    nextContext();
  }

  // --- range decoder ----------------------------------------------------------
  uint8_t nextByte() {
    if (QM_LIKELY(cur != end)) return *cur++;
    return refillByte();
  }
  uint8_t refillByte() {
    in.consume(static_cast<size_t>(cur - in.data()));
    in.refill();
    cur = in.data();
    end = cur + in.size();
    if (cur != end) return *cur++;
    // The range coder may look a few bytes past its data; more means the data
    // ended early.
    if (++overrun > 4) Fail(ErrorKind::DataError, "PPMd data is truncated");
    return 0;
  }
  void startRangeDecoder() {
    code = 0;
    range = 0xFFFFFFFFu;
    if (nextByte() != 0) Damaged("the range coder does not start with a zero byte");
    for (int i = 0; i < 4; ++i) code = (code << 8) | nextByte();
    if (code == 0xFFFFFFFFu) Damaged("invalid range coder start");
  }
  void normalize() {
    if (range < kTopValue) {
      code = (code << 8) | nextByte();
      range <<= 8;
      if (range < kTopValue) {
        code = (code << 8) | nextByte();
        range <<= 8;
      }
    }
  }
  uint32_t threshold(uint32_t total) { return code / (range /= total); }
  void decodeRange(uint32_t start, uint32_t size) {
    code -= start * range;
    range *= size;
    normalize();
  }
  unsigned decodeBit(uint32_t size0, uint32_t total) {
    const uint32_t bound = (range / total) * size0;
    unsigned bit;
    if (code < bound) {
      bit = 0;
      range = bound;
    } else {
      bit = 1;
      code -= bound;
      range -= bound;
    }
    normalize();
    return bit;
  }

  // --- symbols ----------------------------------------------------------------
  uint16_t* binProbability() {
    State* s = oneState(minContext);
    hiBitsFlag = hb2Flag[foundState->symbol];
    return &binSumm[s->freq - 1u][prevSuccess + ns2BsIndex[suffix(minContext)->numStats - 1u] + hiBitsFlag +
                                  2 * hb2Flag[s->symbol] + ((runLength >> 26) & 0x20)];
  }

  uint8_t decodeSymbol() {
    uint8_t masked[256];  // 0 for symbols already excluded by an escape
    if (minContext->numStats != 1) {
      State* s = stats(minContext);
      const uint32_t count = threshold(minContext->summFreq);
      uint32_t hiCnt = s->freq;
      if (count < hiCnt) {
        decodeRange(0, s->freq);
        foundState = s;
        const uint8_t symbol = s->symbol;
        update1First();
        return symbol;
      }
      prevSuccess = 0;
      unsigned i = minContext->numStats - 1u;
      do {
        if ((hiCnt += (++s)->freq) > count) {
          decodeRange(hiCnt - s->freq, s->freq);
          foundState = s;
          const uint8_t symbol = s->symbol;
          update1();
          return symbol;
        }
      } while (--i);
      if (count >= minContext->summFreq) Damaged("a symbol lies beyond its context's total");
      hiBitsFlag = hb2Flag[foundState->symbol];
      decodeRange(hiCnt, minContext->summFreq - hiCnt);
      std::memset(masked, 0xFF, sizeof masked);
      masked[s->symbol] = 0;
      i = minContext->numStats - 1u;
      do masked[(--s)->symbol] = 0; while (--i);
    } else {
      uint16_t* prob = binProbability();
      if (decodeBit(*prob, kBinScale) == 0) {
        *prob = static_cast<uint16_t>(*prob + (1u << kIntBits) - ((*prob + (1u << (kPeriodBits - 2))) >> kPeriodBits));
        foundState = oneState(minContext);
        const uint8_t symbol = foundState->symbol;
        updateBin();
        return symbol;
      }
      *prob = static_cast<uint16_t>(*prob - ((*prob + (1u << (kPeriodBits - 2))) >> kPeriodBits));
      initEsc = kExpEscape[*prob >> 10];
      std::memset(masked, 0xFF, sizeof masked);
      masked[oneState(minContext)->symbol] = 0;
      prevSuccess = 0;
    }

    for (;;) {
      State* ps[256];
      const unsigned numMasked = minContext->numStats;
      do {
        ++orderFall;
        if (!minContext->suffix) Fail(ErrorKind::DataError, "PPMd data ends before its stated size");
        minContext = suffix(minContext);
      } while (minContext->numStats == numMasked);
      uint32_t hiCnt = 0;
      State* s = stats(minContext);
      const unsigned num = minContext->numStats - numMasked;
      unsigned i = 0;
      do {
        const unsigned k = masked[s->symbol] & 1u;
        hiCnt += s->freq & (0u - k);
        ps[i] = s++;
        i += k;
      } while (i != num);

      uint32_t freqSum;
      See* see = makeEscFreq(numMasked, freqSum);
      freqSum += hiCnt;
      const uint32_t count = threshold(freqSum);
      if (count < hiCnt) {
        State** pps = ps;
        for (hiCnt = 0; (hiCnt += (*pps)->freq) <= count; ++pps) {
        }
        s = *pps;
        decodeRange(hiCnt - s->freq, s->freq);
        updateSee(see);
        foundState = s;
        const uint8_t symbol = s->symbol;
        update2();
        return symbol;
      }
      if (count >= freqSum) Damaged("an escape lies beyond its context's total");
      decodeRange(hiCnt, freqSum - hiCnt);
      see->summ = static_cast<uint16_t>(see->summ + freqSum);
      do masked[ps[--i]->symbol] = 0; while (i != 0);
    }
  }
};

PpmdDecoder::PpmdDecoder(const PpmdProperties& props, InStream& source) : model_(new Model(props, source)) {
  model_->startRangeDecoder();
}

PpmdDecoder::~PpmdDecoder() = default;

void PpmdDecoder::decode(uint8_t* dst, size_t size) {
  Model& m = *model_;
  for (size_t i = 0; i < size; ++i) dst[i] = m.decodeSymbol();
}

PpmdStream::PpmdStream(InStream& source, const PpmdProperties& props, uint64_t unpackSize)
    : dec_(props, source), left_(unpackSize) {}

size_t PpmdStream::read(uint8_t* dst, size_t size) {
  const size_t n = static_cast<size_t>(std::min<uint64_t>(size, left_));
  dec_.decode(dst, n);
  left_ -= n;
  return n;
}

}  // namespace qm::archive
