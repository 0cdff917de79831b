// Checks every record, function table, interface ID and constant of abi.h against the
// published interface headers, so that the bridge and real hosts agree byte for byte.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "vst3/abi/base.h"
#include "vst3/abi/controller.h"
#include "vst3/abi/factory.h"
#include "vst3/abi/processor.h"
#include "vst3/abi/units.h"
#include "vst3/abi/view.h"

namespace {

namespace abi = nuvrel::abi;
namespace sb = Steinberg;
namespace sv = Steinberg::Vst;
namespace sl = Steinberg::Linux;

// The type in abi.h that stands for an official type: records and interfaces map by name,
// references become pointers, everything else stays as it is.
template <class T>
struct Ours {
  using type = T;
};
// The alias is declared ahead of the partial specializations so that they can recurse through it:
// each one strips a single layer (pointer, reference, const or array), maps what is left and puts
// the layer back. The lookup of Ours<T> happens only when the alias is used with a real type, so
// specializations further down still take part.
template <class T>
using OursT = typename Ours<T>::type;
// Peels one pointer level at a time, so sv::AudioBusBuffers* becomes abi::AudioBusBuffers* and a
// pointer to a pointer goes through here twice.
template <class T>
struct Ours<T*> {
  using type = OursT<T>*;
};
// A C-style table has no references, and the ABI passes a reference as an address, so
// sv::ParameterInfo& is expected as abi::ParameterInfo*. A const behind the reference survives,
// because the referred-to type is mapped separately.
template <class T>
struct Ours<T&> {
  using type = OursT<T>*;
};
// Without this layer a const record would match the primary template and stay the official type,
// since the named mappings below cover only the unqualified types. With it, const sb::ViewRect
// maps to const abi::ViewRect.
template <class T>
struct Ours<const T> {
  using type = const OursT<T>;
};
// Keeps the bound as part of the type, so a text field of a different length fails the type
// comparison as well as the offset or size check.
template <class T, size_t N>
struct Ours<T[N]> {
  using type = OursT<T>[N];
};
// An array of const elements matches both the const form and the array form above, and neither is
// more specialized than the other. This overlap case is more specialized than both and so settles
// the ambiguity; removing it makes such types fail to compile.
template <class T, size_t N>
struct Ours<const T[N]> {
  using type = const OursT<T>[N];
};

// The interface spells 64-bit integers long long; int64_t is long here, the same size and
// alignment and passed the same way.
template <>
struct Ours<long long> {
  using type = int64_t;
};
// The same substitution for unsigned values, needed for 64-bit masks such as speaker arrangements
// and silence flags. It also applies below a pointer or reference, because those layers recurse
// into the type they wrap.
template <>
struct Ours<unsigned long long> {
  using type = uint64_t;
};
// Guards the substitution above: std::is_same treats long and long long as different types even
// when they are represented alike, so the mapping may only hide a difference in spelling. The
// unsigned pair needs no assertion, as an unsigned type has the size and alignment of its signed
// counterpart.
static_assert(sizeof(long long) == sizeof(int64_t) && alignof(long long) == alignof(int64_t));

// Produces a full specialization, which takes precedence over the partial ones. It has to be
// expanded at namespace scope and before anything instantiates Ours for that official type,
// because specializing after an implicit instantiation is ill-formed.
#define NUVREL_MAP(official, ours) \
  template <>                      \
  struct Ours<official> {          \
    using type = abi::ours;        \
  };

// One entry per official type; a second entry for the same type would be a redefinition. A type
// left out falls back to the primary template and stays official, so the signature or field
// assertions that mention it stop compiling. Interfaces are listed along with records because
// methods and fields point at them: ProcessData::inputEvents is an sv::IEventList* on one side and
// an abi::IEventList* on the other.
NUVREL_MAP(sb::PFactoryInfo, PFactoryInfo)
NUVREL_MAP(sb::PClassInfo, PClassInfo)
NUVREL_MAP(sb::PClassInfo2, PClassInfo2)
NUVREL_MAP(sb::PClassInfoW, PClassInfoW)
NUVREL_MAP(sv::BusInfo, BusInfo)
NUVREL_MAP(sv::RoutingInfo, RoutingInfo)
NUVREL_MAP(sv::ParameterInfo, ParameterInfo)
NUVREL_MAP(sv::UnitInfo, UnitInfo)
NUVREL_MAP(sv::ProgramListInfo, ProgramListInfo)
NUVREL_MAP(sb::ViewRect, ViewRect)
NUVREL_MAP(sv::ProcessSetup, ProcessSetup)
NUVREL_MAP(sv::AudioBusBuffers, AudioBusBuffers)
NUVREL_MAP(sv::FrameRate, FrameRate)
NUVREL_MAP(sv::Chord, Chord)
NUVREL_MAP(sv::ProcessContext, ProcessContext)
NUVREL_MAP(sv::NoteOnEvent, NoteOnEvent)
NUVREL_MAP(sv::NoteOffEvent, NoteOffEvent)
NUVREL_MAP(sv::DataEvent, DataEvent)
NUVREL_MAP(sv::PolyPressureEvent, PolyPressureEvent)
NUVREL_MAP(sv::NoteExpressionValueEvent, NoteExpressionValueEvent)
NUVREL_MAP(sv::NoteExpressionTextEvent, NoteExpressionTextEvent)
NUVREL_MAP(sv::ChordEvent, ChordEvent)
NUVREL_MAP(sv::ScaleEvent, ScaleEvent)
NUVREL_MAP(sv::LegacyMIDICCOutEvent, LegacyMIDICCOutEvent)
NUVREL_MAP(sv::Event, Event)
NUVREL_MAP(sv::ProcessData, ProcessData)
NUVREL_MAP(sb::FUnknown, FUnknown)
NUVREL_MAP(sb::IPluginBase, IPluginBase)
NUVREL_MAP(sb::IPluginFactory, IPluginFactory)
NUVREL_MAP(sb::IPluginFactory2, IPluginFactory2)
NUVREL_MAP(sb::IPluginFactory3, IPluginFactory3)
NUVREL_MAP(sb::IBStream, IBStream)
NUVREL_MAP(sv::IComponent, IComponent)
NUVREL_MAP(sv::IAudioProcessor, IAudioProcessor)
NUVREL_MAP(sv::IEditController, IEditController)
NUVREL_MAP(sv::IUnitInfo, IUnitInfo)
NUVREL_MAP(sv::IMidiMapping, IMidiMapping)
NUVREL_MAP(sv::IProcessContextRequirements, IProcessContextRequirements)
NUVREL_MAP(sb::IPlugView, IPlugView)
NUVREL_MAP(sb::IPlugViewContentScaleSupport, IPlugViewContentScaleSupport)
NUVREL_MAP(sl::ITimerHandler, ITimerHandler)
NUVREL_MAP(sl::IEventHandler, IEventHandler)
NUVREL_MAP(sv::IComponentHandler, IComponentHandler)
NUVREL_MAP(sv::IComponentHandler2, IComponentHandler2)
NUVREL_MAP(sv::IUnitHandler, IUnitHandler)
NUVREL_MAP(sv::IHostApplication, IHostApplication)
NUVREL_MAP(sb::IPlugFrame, IPlugFrame)
NUVREL_MAP(sl::IRunLoop, IRunLoop)
NUVREL_MAP(sv::IParameterChanges, IParameterChanges)
NUVREL_MAP(sv::IParamValueQueue, IParamValueQueue)
NUVREL_MAP(sv::IEventList, IEventList)
#undef NUVREL_MAP

// The table entry that corresponds to an official virtual method: a plain function taking our
// interface pointer first.
template <class Self, class PMF>
struct Entry;
// C is deduced but dropped, because the address of an inherited method names the class that
// declares it: &sv::IComponent::initialize is a member pointer of IPluginBase, yet the entry must
// take abi::IComponent*. Self supplies that type instead. Return type and arguments are mapped one
// by one, so a method taking (int32, ParameterInfo&) becomes a function taking (Self*, int32,
// abi::ParameterInfo*). The primary template has no definition, so a pointer of another form, such
// as one to a const method, is a compile error.
template <class Self, class R, class C, class... A>
struct Entry<Self, R (C::*)(A...)> {
  using type = OursT<R> (*)(Self*, OursT<A>...);
};

// Under the Itanium C++ ABI a pointer to a virtual member function holds 1 + the byte offset of
// its slot in the table.
template <class PMF>
ptrdiff_t slotOf(PMF pmf) {
  // Mirrors the two words that make up a member function pointer in this ABI, in their order in
  // memory.
  struct {
    // Either the address of a non-virtual function or, for a virtual one, the slot's byte offset
    // plus one.
    uintptr_t ptr;
    // The adjustment applied to the object pointer. It is not used for the slot number, but it has
    // to be here for the sizes to match.
    ptrdiff_t adj;
  } rep;
  // Stops the build on an ABI whose member pointers have another size, where the copied words
  // could not be read this way.
  static_assert(sizeof(pmf) == sizeof(rep));
  // The language offers no cast from a member pointer to an integer, so the bytes are copied out;
  // this also avoids reading an object through an unrelated type.
  std::memcpy(&rep, &pmf, sizeof(rep));
  // An even first word is a plain code address. The result -1 can't equal a slot derived from
  // offsetof, so a method that isn't virtual makes the comparison fail rather than match by
  // chance.
  if ((rep.ptr & 1) == 0) return -1;  // not virtual
  // With 8-byte pointers, a method in the fourth slot has byte offset 24 and is stored as 25; (25
  // - 1) / 8 gives slot 3, counted from zero.
  return static_cast<ptrdiff_t>((rep.ptr - 1) / sizeof(void*));
}

// A virtual method added after an interface's own lands in the first slot past them, so its
// slot is the number of methods the interface has.
template <class Official>
struct EndProbe : Official {
  // The name must not occur in an interface under test: a method with the same name and parameters
  // would override the existing one and take over its slot instead of adding a new one. The
  // official class may stay abstract, as no EndProbe object is created and only the method's
  // address is taken.
  virtual void nuvrelEnd() {}
};
// Counts inherited methods as well, because a derived interface continues the table of its base.
template <class Official>
ptrdiff_t methodCount() {
  // For sb::FUnknown, with three methods, the probe lands in slot 3, so the count is 3; for
  // sb::IPluginBase, which adds two more, it lands in slot 5.
  return slotOf(&EndProbe<Official>::nuvrelEnd);
}

// Relies on the table struct holding nothing but function pointers, each the size of a void*, so
// that its size divided by the pointer size is the number of entries.
template <class Vtbl>
ptrdiff_t tableSize() {
  return static_cast<ptrdiff_t>(sizeof(Vtbl) / sizeof(void*));
}

// Compares one method in two ways. The signature is checked at compile time, and the position at
// run time, where the slot of the official method must equal the entry's offset in our table
// counted in pointers. The table type is formed by appending Vtbl to the interface name, and the
// entry must carry the official method's name. That name can't be overloaded, since
// decltype(&official::method) would then be ambiguous. EXPECT_EQ doesn't stop the test, so one run
// reports each slot that is off.
#define EXPECT_SLOT(official, ours, method)                                                            \
  do {                                                                                                 \
    static_assert(std::is_same_v<decltype(abi::ours##Vtbl::method),                                    \
                                 Entry<abi::ours, decltype(&official::method)>::type>,                 \
                  #ours "::" #method " has the wrong signature");                                      \
    EXPECT_EQ(slotOf(&official::method), static_cast<ptrdiff_t>(offsetof(abi::ours##Vtbl, method) /   \
                                                                 sizeof(void*)))                       \
        << #ours "::" #method;                                                                         \
  } while (0)

// Slot checks only see the methods they name. Comparing the totals also catches an entry that one
// side has at its end and the other lacks. The caller supplies the semicolon after the streamed
// message.
#define EXPECT_TABLE_SIZE(official, ours) \
  EXPECT_EQ(methodCount<official>(), tableSize<abi::ours##Vtbl>()) << #ours " table size"

// Checks the three methods inherited from FUnknown, then the table size. It expands to several
// statements without a surrounding block, so it can't serve as the body of an if without braces.
#define EXPECT_UNKNOWN_SLOTS(official, ours)      \
  EXPECT_SLOT(official, ours, queryInterface);    \
  EXPECT_SLOT(official, ours, addRef);            \
  EXPECT_SLOT(official, ours, release);           \
  EXPECT_TABLE_SIZE(official, ours)

// Checks within a block may come in any order, since methods are matched by name. When a method is
// added to both an official interface and our table, the sizes still agree, so it needs its own
// EXPECT_SLOT line here or its signature and position go unchecked.
TEST(FunctionTables, PluginSideInterfaces) {
  EXPECT_UNKNOWN_SLOTS(sb::FUnknown, FUnknown);

  // The first two methods after the FUnknown part take slots 3 and 4, which makes a table of five
  // entries.
  EXPECT_UNKNOWN_SLOTS(sb::IPluginBase, IPluginBase);
  EXPECT_SLOT(sb::IPluginBase, IPluginBase, initialize);
  EXPECT_SLOT(sb::IPluginBase, IPluginBase, terminate);

  EXPECT_UNKNOWN_SLOTS(sb::IPluginFactory, IPluginFactory);
  EXPECT_SLOT(sb::IPluginFactory, IPluginFactory, getFactoryInfo);
  EXPECT_SLOT(sb::IPluginFactory, IPluginFactory, countClasses);
  EXPECT_SLOT(sb::IPluginFactory, IPluginFactory, getClassInfo);
  EXPECT_SLOT(sb::IPluginFactory, IPluginFactory, createInstance);

  // Unlike IPluginFactory2 itself, IPluginFactory2Vtbl is matched entry by entry, so the methods
  // inherited from IPluginFactory are checked again: a host may use a second-version object
  // through the older interface and then relies on the same slots. The new getClassInfo2 follows
  // in slot 7.
  EXPECT_UNKNOWN_SLOTS(sb::IPluginFactory2, IPluginFactory2);
  EXPECT_SLOT(sb::IPluginFactory2, IPluginFactory2, getFactoryInfo);
  EXPECT_SLOT(sb::IPluginFactory2, IPluginFactory2, countClasses);
  EXPECT_SLOT(sb::IPluginFactory2, IPluginFactory2, getClassInfo);
  EXPECT_SLOT(sb::IPluginFactory2, IPluginFactory2, createInstance);
  EXPECT_SLOT(sb::IPluginFactory2, IPluginFactory2, getClassInfo2);

  // Extends the previous version in the same way: getClassInfoUnicode takes slot 8 and
  // setHostContext slot 9, for ten entries in all.
  EXPECT_UNKNOWN_SLOTS(sb::IPluginFactory3, IPluginFactory3);
  EXPECT_SLOT(sb::IPluginFactory3, IPluginFactory3, getFactoryInfo);
  EXPECT_SLOT(sb::IPluginFactory3, IPluginFactory3, countClasses);
  EXPECT_SLOT(sb::IPluginFactory3, IPluginFactory3, getClassInfo);
  EXPECT_SLOT(sb::IPluginFactory3, IPluginFactory3, createInstance);
  EXPECT_SLOT(sb::IPluginFactory3, IPluginFactory3, getClassInfo2);
  EXPECT_SLOT(sb::IPluginFactory3, IPluginFactory3, getClassInfoUnicode);
  EXPECT_SLOT(sb::IPluginFactory3, IPluginFactory3, setHostContext);

  // This interface builds on IPluginBase, so initialize and terminate hold slots 3 and 4 and its
  // own methods begin at slot 5. With the eleven methods listed here the table has 14 entries.
  EXPECT_UNKNOWN_SLOTS(sv::IComponent, IComponent);
  EXPECT_SLOT(sv::IComponent, IComponent, initialize);
  EXPECT_SLOT(sv::IComponent, IComponent, terminate);
  EXPECT_SLOT(sv::IComponent, IComponent, getControllerClassId);
  EXPECT_SLOT(sv::IComponent, IComponent, setIoMode);
  EXPECT_SLOT(sv::IComponent, IComponent, getBusCount);
  EXPECT_SLOT(sv::IComponent, IComponent, getBusInfo);
  EXPECT_SLOT(sv::IComponent, IComponent, getRoutingInfo);
  EXPECT_SLOT(sv::IComponent, IComponent, activateBus);
  EXPECT_SLOT(sv::IComponent, IComponent, setActive);
  EXPECT_SLOT(sv::IComponent, IComponent, setState);
  EXPECT_SLOT(sv::IComponent, IComponent, getState);

  // Derives directly from FUnknown, not from IPluginBase, so its first own method is in slot 3
  // although the same plug-in object often implements IComponent as well.
  EXPECT_UNKNOWN_SLOTS(sv::IAudioProcessor, IAudioProcessor);
  EXPECT_SLOT(sv::IAudioProcessor, IAudioProcessor, setBusArrangements);
  // The arrangement comes back through a reference to a 64-bit unsigned integer, which passes
  // through two mappings: the reference becomes a pointer and unsigned long long becomes uint64_t.
  EXPECT_SLOT(sv::IAudioProcessor, IAudioProcessor, getBusArrangement);
  EXPECT_SLOT(sv::IAudioProcessor, IAudioProcessor, canProcessSampleSize);
  EXPECT_SLOT(sv::IAudioProcessor, IAudioProcessor, getLatencySamples);
  EXPECT_SLOT(sv::IAudioProcessor, IAudioProcessor, setupProcessing);
  EXPECT_SLOT(sv::IAudioProcessor, IAudioProcessor, setProcessing);
  // Slot 9. The ProcessData reference is expected as a pointer to abi::ProcessData, whose own
  // layout is covered by the Processing test.
  EXPECT_SLOT(sv::IAudioProcessor, IAudioProcessor, process);
  EXPECT_SLOT(sv::IAudioProcessor, IAudioProcessor, getTailSamples);

  // Another interface on top of IPluginBase, with its own methods starting at slot 5 and 18
  // entries in total.
  EXPECT_UNKNOWN_SLOTS(sv::IEditController, IEditController);
  EXPECT_SLOT(sv::IEditController, IEditController, initialize);
  EXPECT_SLOT(sv::IEditController, IEditController, terminate);
  EXPECT_SLOT(sv::IEditController, IEditController, setComponentState);
  // Shares its name with a method of IComponent but not its position: here setState is in slot 6,
  // there in slot 12. The two tables can't be interchanged, even for methods that look alike.
  EXPECT_SLOT(sv::IEditController, IEditController, setState);
  EXPECT_SLOT(sv::IEditController, IEditController, getState);
  EXPECT_SLOT(sv::IEditController, IEditController, getParameterCount);
  EXPECT_SLOT(sv::IEditController, IEditController, getParameterInfo);
  EXPECT_SLOT(sv::IEditController, IEditController, getParamStringByValue);
  EXPECT_SLOT(sv::IEditController, IEditController, getParamValueByString);
  EXPECT_SLOT(sv::IEditController, IEditController, normalizedParamToPlain);
  EXPECT_SLOT(sv::IEditController, IEditController, plainParamToNormalized);
  EXPECT_SLOT(sv::IEditController, IEditController, getParamNormalized);
  EXPECT_SLOT(sv::IEditController, IEditController, setParamNormalized);
  EXPECT_SLOT(sv::IEditController, IEditController, setComponentHandler);
  // The return type is mapped too, so the entry has to return abi::IPlugView* rather than the
  // official pointer type.
  EXPECT_SLOT(sv::IEditController, IEditController, createView);

  // Twelve own methods after the three of FUnknown, 15 entries in all. IDs handed back by
  // reference, as in getUnitByBus, are expected as pointers.
  EXPECT_UNKNOWN_SLOTS(sv::IUnitInfo, IUnitInfo);
  EXPECT_SLOT(sv::IUnitInfo, IUnitInfo, getUnitCount);
  EXPECT_SLOT(sv::IUnitInfo, IUnitInfo, getUnitInfo);
  EXPECT_SLOT(sv::IUnitInfo, IUnitInfo, getProgramListCount);
  EXPECT_SLOT(sv::IUnitInfo, IUnitInfo, getProgramListInfo);
  EXPECT_SLOT(sv::IUnitInfo, IUnitInfo, getProgramName);
  EXPECT_SLOT(sv::IUnitInfo, IUnitInfo, getProgramInfo);
  EXPECT_SLOT(sv::IUnitInfo, IUnitInfo, hasProgramPitchNames);
  EXPECT_SLOT(sv::IUnitInfo, IUnitInfo, getProgramPitchName);
  EXPECT_SLOT(sv::IUnitInfo, IUnitInfo, getSelectedUnit);
  EXPECT_SLOT(sv::IUnitInfo, IUnitInfo, selectUnit);
  EXPECT_SLOT(sv::IUnitInfo, IUnitInfo, getUnitByBus);
  EXPECT_SLOT(sv::IUnitInfo, IUnitInfo, setUnitProgramData);

  EXPECT_UNKNOWN_SLOTS(sv::IMidiMapping, IMidiMapping);
  EXPECT_SLOT(sv::IMidiMapping, IMidiMapping, getMidiControllerAssignment);

  EXPECT_UNKNOWN_SLOTS(sv::IProcessContextRequirements, IProcessContextRequirements);
  EXPECT_SLOT(sv::IProcessContextRequirements, IProcessContextRequirements, getProcessContextRequirements);

  // Also 15 entries, the same total as IUnitInfo, which shows why the size alone is not enough and
  // each method is compared by slot and signature.
  EXPECT_UNKNOWN_SLOTS(sb::IPlugView, IPlugView);
  EXPECT_SLOT(sb::IPlugView, IPlugView, isPlatformTypeSupported);
  EXPECT_SLOT(sb::IPlugView, IPlugView, attached);
  EXPECT_SLOT(sb::IPlugView, IPlugView, removed);
  EXPECT_SLOT(sb::IPlugView, IPlugView, onWheel);
  EXPECT_SLOT(sb::IPlugView, IPlugView, onKeyDown);
  EXPECT_SLOT(sb::IPlugView, IPlugView, onKeyUp);
  EXPECT_SLOT(sb::IPlugView, IPlugView, getSize);
  EXPECT_SLOT(sb::IPlugView, IPlugView, onSize);
  EXPECT_SLOT(sb::IPlugView, IPlugView, onFocus);
  EXPECT_SLOT(sb::IPlugView, IPlugView, setFrame);
  EXPECT_SLOT(sb::IPlugView, IPlugView, canResize);
  EXPECT_SLOT(sb::IPlugView, IPlugView, checkSizeConstraint);

  // Content scaling is an interface of its own with a separate ID, not a tail of IPlugView, so its
  // single method sits in slot 3 of its own table.
  EXPECT_UNKNOWN_SLOTS(sb::IPlugViewContentScaleSupport, IPlugViewContentScaleSupport);
  EXPECT_SLOT(sb::IPlugViewContentScaleSupport, IPlugViewContentScaleSupport, setContentScaleFactor);

  // This handler and the next come from the Linux namespace of the headers and are the objects
  // passed to IRunLoop, whose table is checked in the test below.
  EXPECT_UNKNOWN_SLOTS(sl::ITimerHandler, ITimerHandler);
  EXPECT_SLOT(sl::ITimerHandler, ITimerHandler, onTimer);

  EXPECT_UNKNOWN_SLOTS(sl::IEventHandler, IEventHandler);
  EXPECT_SLOT(sl::IEventHandler, IEventHandler, onFDIsSet);
}

// Applies the same checks to the interfaces through which a plug-in calls back into its host, plus
// the event, parameter and stream objects exchanged with it.
TEST(FunctionTables, HostSideInterfaces) {
  EXPECT_UNKNOWN_SLOTS(sv::IComponentHandler, IComponentHandler);
  EXPECT_SLOT(sv::IComponentHandler, IComponentHandler, beginEdit);
  EXPECT_SLOT(sv::IComponentHandler, IComponentHandler, performEdit);
  EXPECT_SLOT(sv::IComponentHandler, IComponentHandler, endEdit);
  EXPECT_SLOT(sv::IComponentHandler, IComponentHandler, restartComponent);

  // Despite the number in its name this interface doesn't extend IComponentHandler, in contrast to
  // the factory versions. It starts again from FUnknown, so setDirty is in slot 3, where
  // IComponentHandler has beginEdit.
  EXPECT_UNKNOWN_SLOTS(sv::IComponentHandler2, IComponentHandler2);
  EXPECT_SLOT(sv::IComponentHandler2, IComponentHandler2, setDirty);
  EXPECT_SLOT(sv::IComponentHandler2, IComponentHandler2, requestOpenEditor);
  EXPECT_SLOT(sv::IComponentHandler2, IComponentHandler2, startGroupEdit);
  EXPECT_SLOT(sv::IComponentHandler2, IComponentHandler2, finishGroupEdit);

  EXPECT_UNKNOWN_SLOTS(sv::IUnitHandler, IUnitHandler);
  EXPECT_SLOT(sv::IUnitHandler, IUnitHandler, notifyUnitSelection);
  EXPECT_SLOT(sv::IUnitHandler, IUnitHandler, notifyProgramListChange);

  // Its createInstance is in slot 4, while the factory method of that name is in slot 6, and each
  // is compared with its own official signature.
  EXPECT_UNKNOWN_SLOTS(sv::IHostApplication, IHostApplication);
  EXPECT_SLOT(sv::IHostApplication, IHostApplication, getName);
  EXPECT_SLOT(sv::IHostApplication, IHostApplication, createInstance);

  // Both arguments of resizeView are pointers to mapped types, so this line depends on the entries
  // for IPlugView and ViewRect in the mapping list.
  EXPECT_UNKNOWN_SLOTS(sb::IPlugFrame, IPlugFrame);
  EXPECT_SLOT(sb::IPlugFrame, IPlugFrame, resizeView);

  // Registration takes the two handler interfaces as abi pointers, and the timer interval is a
  // 64-bit unsigned value that needs the unsigned long long mapping.
  EXPECT_UNKNOWN_SLOTS(sl::IRunLoop, IRunLoop);
  EXPECT_SLOT(sl::IRunLoop, IRunLoop, registerEventHandler);
  EXPECT_SLOT(sl::IRunLoop, IRunLoop, unregisterEventHandler);
  EXPECT_SLOT(sl::IRunLoop, IRunLoop, registerTimer);
  EXPECT_SLOT(sl::IRunLoop, IRunLoop, unregisterTimer);

  // getParameterData and addParameterData return a queue, so their entries must yield
  // abi::IParamValueQueue*, the table checked next.
  EXPECT_UNKNOWN_SLOTS(sv::IParameterChanges, IParameterChanges);
  EXPECT_SLOT(sv::IParameterChanges, IParameterChanges, getParameterCount);
  EXPECT_SLOT(sv::IParameterChanges, IParameterChanges, getParameterData);
  EXPECT_SLOT(sv::IParameterChanges, IParameterChanges, addParameterData);

  EXPECT_UNKNOWN_SLOTS(sv::IParamValueQueue, IParamValueQueue);
  EXPECT_SLOT(sv::IParamValueQueue, IParamValueQueue, getParameterId);
  EXPECT_SLOT(sv::IParamValueQueue, IParamValueQueue, getPointCount);
  // Offset and value are returned through references, which our entry declares as two pointers.
  EXPECT_SLOT(sv::IParamValueQueue, IParamValueQueue, getPoint);
  EXPECT_SLOT(sv::IParamValueQueue, IParamValueQueue, addPoint);

  EXPECT_UNKNOWN_SLOTS(sv::IEventList, IEventList);
  EXPECT_SLOT(sv::IEventList, IEventList, getEventCount);
  EXPECT_SLOT(sv::IEventList, IEventList, getEvent);
  EXPECT_SLOT(sv::IEventList, IEventList, addEvent);

  // The 64-bit positions of seek and tell are long long in the headers. Both the plain value and
  // the pointer to the result are mapped to int64_t, the latter by recursion through the pointer
  // layer.
  EXPECT_UNKNOWN_SLOTS(sb::IBStream, IBStream);
  EXPECT_SLOT(sb::IBStream, IBStream, read);
  EXPECT_SLOT(sb::IBStream, IBStream, write);
  EXPECT_SLOT(sb::IBStream, IBStream, seek);
  EXPECT_SLOT(sb::IBStream, IBStream, tell);
}

// Interface objects are nothing but their table pointer.
TEST(FunctionTables, ObjectsStartWithTheirTable) {
  // A larger object would mean that a data member had slipped into the interface type, while
  // callers may assume no more than one pointer.
  EXPECT_EQ(sizeof(abi::IComponent), sizeof(void*));
  // A C++ caller loads the table address from the first word of the object, so a table pointer at
  // another offset would send its calls through unrelated memory.
  EXPECT_EQ(offsetof(abi::IComponent, lpVtbl), 0u);
  EXPECT_EQ(offsetof(abi::IBStream, lpVtbl), 0u);
  // Standard layout is what makes offsetof well defined and lets a pointer to the object stand for
  // a pointer to its first member.
  EXPECT_TRUE(std::is_standard_layout_v<abi::IPlugView>);
  // The table has to remain plain data made of function pointers, with no constructors or virtual
  // functions that would change its layout.
  EXPECT_TRUE(std::is_trivially_copyable_v<abi::IPlugViewVtbl>);
}

// Compares a record as a whole; where each field lies is left to EXPECT_FIELD. The two trait
// checks apply only to our type, which has to stay a plain record that can be copied bytewise. The
// name is only used to label failures.
template <class Official, class Ourrec>
void expectSameShape(const char* name) {
  // Size matters beyond the single record: ProcessData::inputs points to an array of
  // AudioBusBuffers, and with a wrong size each element after the first would be read from the
  // wrong place.
  EXPECT_EQ(sizeof(Official), sizeof(Ourrec)) << name << " size";
  // Alignment decides the padding in front of a record embedded in another one, such as the Chord
  // inside ProcessContext.
  EXPECT_EQ(alignof(Official), alignof(Ourrec)) << name << " alignment";
  EXPECT_TRUE(std::is_standard_layout_v<Ourrec>) << name;
  EXPECT_TRUE(std::is_trivially_copyable_v<Ourrec>) << name;
}

// Type and offset catch different mistakes. A float in place of an int32 leaves the offsets intact
// and is found by the type; two swapped fields of the same type are found by the offset. The field
// must be spelled the same in both records, since one token names it on both sides. Array lengths
// belong to the compared type.
#define EXPECT_FIELD(official, ours, field)                                                      \
  do {                                                                                           \
    static_assert(std::is_same_v<decltype(abi::ours::field), OursT<decltype(official::field)>>, \
                  #ours "." #field " has the wrong type");                                       \
    EXPECT_EQ(offsetof(official, field), offsetof(abi::ours, field)) << #ours "." #field;        \
  } while (0)

// Turns the record name into the label for the failure messages.
#define EXPECT_SHAPE(official, ours) expectSameShape<official, abi::ours>(#ours)

// Adding a field to one of these records calls for an EXPECT_FIELD line as well, because a field
// that fits into existing padding leaves size and alignment unchanged.
TEST(Records, FactoryAndClassInfo) {
  EXPECT_SHAPE(sb::PFactoryInfo, PFactoryInfo);
  EXPECT_FIELD(sb::PFactoryInfo, PFactoryInfo, vendor);
  EXPECT_FIELD(sb::PFactoryInfo, PFactoryInfo, url);
  EXPECT_FIELD(sb::PFactoryInfo, PFactoryInfo, email);
  EXPECT_FIELD(sb::PFactoryInfo, PFactoryInfo, flags);

  EXPECT_SHAPE(sb::PClassInfo, PClassInfo);
  EXPECT_FIELD(sb::PClassInfo, PClassInfo, cid);
  EXPECT_FIELD(sb::PClassInfo, PClassInfo, cardinality);
  EXPECT_FIELD(sb::PClassInfo, PClassInfo, category);
  EXPECT_FIELD(sb::PClassInfo, PClassInfo, name);

  EXPECT_SHAPE(sb::PClassInfo2, PClassInfo2);
  EXPECT_SHAPE(sb::PClassInfoW, PClassInfoW);
// The two larger class records share their field names, so one list serves both. What differs is
// the character type: name, vendor, version and sdkVersion are 16-bit text in PClassInfoW. The
// list is compared with each official record separately, so that difference is still checked.
#define NUVREL_CLASS_INFO_FIELDS(official, ours)         \
  EXPECT_FIELD(official, ours, cid);                     \
  EXPECT_FIELD(official, ours, cardinality);             \
  EXPECT_FIELD(official, ours, category);                \
  EXPECT_FIELD(official, ours, name);                    \
  EXPECT_FIELD(official, ours, classFlags);              \
  EXPECT_FIELD(official, ours, subCategories);           \
  EXPECT_FIELD(official, ours, vendor);                  \
  EXPECT_FIELD(official, ours, version);                 \
  EXPECT_FIELD(official, ours, sdkVersion)
  NUVREL_CLASS_INFO_FIELDS(sb::PClassInfo2, PClassInfo2);
  NUVREL_CLASS_INFO_FIELDS(sb::PClassInfoW, PClassInfoW);
#undef NUVREL_CLASS_INFO_FIELDS

  // TUID is an array type, so this goes through the array mapping and confirms that element type
  // and length agree.
  static_assert(std::is_same_v<abi::TUID, OursT<sb::TUID>>);
  // The ID comparisons below pass a literal 16 to memcmp; this pins the size they depend on.
  EXPECT_EQ(sizeof(abi::TUID), 16u);
}

TEST(Records, BusesParametersAndUnits) {
  EXPECT_SHAPE(sv::BusInfo, BusInfo);
  EXPECT_FIELD(sv::BusInfo, BusInfo, mediaType);
  EXPECT_FIELD(sv::BusInfo, BusInfo, direction);
  EXPECT_FIELD(sv::BusInfo, BusInfo, channelCount);
  EXPECT_FIELD(sv::BusInfo, BusInfo, name);
  EXPECT_FIELD(sv::BusInfo, BusInfo, busType);
  EXPECT_FIELD(sv::BusInfo, BusInfo, flags);

  // Three fields of integer type follow one another, so an exchange of two of them would show up
  // only in the offsets.
  EXPECT_SHAPE(sv::RoutingInfo, RoutingInfo);
  EXPECT_FIELD(sv::RoutingInfo, RoutingInfo, mediaType);
  EXPECT_FIELD(sv::RoutingInfo, RoutingInfo, busIndex);
  EXPECT_FIELD(sv::RoutingInfo, RoutingInfo, channel);

  // A worked layout: the 4-byte id is followed by three texts of 256 bytes at offsets 4, 260 and
  // 516, stepCount is at 772, and the 8-byte default value is at 776, already a multiple of 8 and
  // hence without padding.
  EXPECT_SHAPE(sv::ParameterInfo, ParameterInfo);
  EXPECT_FIELD(sv::ParameterInfo, ParameterInfo, id);
  EXPECT_FIELD(sv::ParameterInfo, ParameterInfo, title);
  EXPECT_FIELD(sv::ParameterInfo, ParameterInfo, shortTitle);
  EXPECT_FIELD(sv::ParameterInfo, ParameterInfo, units);
  EXPECT_FIELD(sv::ParameterInfo, ParameterInfo, stepCount);
  EXPECT_FIELD(sv::ParameterInfo, ParameterInfo, defaultNormalizedValue);
  EXPECT_FIELD(sv::ParameterInfo, ParameterInfo, unitId);
  EXPECT_FIELD(sv::ParameterInfo, ParameterInfo, flags);
  // Fixes the length independently of the comparison with the header: 128 UTF-16 units, or 256
  // bytes, which is what code filling a title may write, terminator included.
  EXPECT_EQ(sizeof(abi::ParameterInfo::title), 128 * sizeof(char16_t));

  // The two leading IDs put the 256-byte name at offset 8 and programListId at 264.
  EXPECT_SHAPE(sv::UnitInfo, UnitInfo);
  EXPECT_FIELD(sv::UnitInfo, UnitInfo, id);
  EXPECT_FIELD(sv::UnitInfo, UnitInfo, parentUnitId);
  EXPECT_FIELD(sv::UnitInfo, UnitInfo, name);
  EXPECT_FIELD(sv::UnitInfo, UnitInfo, programListId);

  EXPECT_SHAPE(sv::ProgramListInfo, ProgramListInfo);
  EXPECT_FIELD(sv::ProgramListInfo, ProgramListInfo, id);
  EXPECT_FIELD(sv::ProgramListInfo, ProgramListInfo, name);
  EXPECT_FIELD(sv::ProgramListInfo, ProgramListInfo, programCount);

  // Four integers of one type at offsets 0, 4, 8 and 12. Their order is the only thing that tells
  // them apart, so a mix-up with a layout of position and size would pass the type check.
  EXPECT_SHAPE(sb::ViewRect, ViewRect);
  EXPECT_FIELD(sb::ViewRect, ViewRect, left);
  EXPECT_FIELD(sb::ViewRect, ViewRect, top);
  EXPECT_FIELD(sb::ViewRect, ViewRect, right);
  EXPECT_FIELD(sb::ViewRect, ViewRect, bottom);
}

TEST(Records, Processing) {
  EXPECT_SHAPE(sv::ProcessSetup, ProcessSetup);
  EXPECT_FIELD(sv::ProcessSetup, ProcessSetup, processMode);
  EXPECT_FIELD(sv::ProcessSetup, ProcessSetup, symbolicSampleSize);
  EXPECT_FIELD(sv::ProcessSetup, ProcessSetup, maxSamplesPerBlock);
  // A double after three 32-bit integers: whether it starts at offset 12 or 16 depends on the
  // packing in force, so this comparison shows that both sides use the same rule.
  EXPECT_FIELD(sv::ProcessSetup, ProcessSetup, sampleRate);

  EXPECT_SHAPE(sv::AudioBusBuffers, AudioBusBuffers);
  EXPECT_FIELD(sv::AudioBusBuffers, AudioBusBuffers, numChannels);
  EXPECT_FIELD(sv::AudioBusBuffers, AudioBusBuffers, silenceFlags);
  // The 32-bit and 64-bit buffer pointers share storage, so both lines expect the same offset.
  // Which one is valid follows from symbolicSampleSize in the setup or in the process data.
  EXPECT_FIELD(sv::AudioBusBuffers, AudioBusBuffers, channelBuffers32);
  EXPECT_FIELD(sv::AudioBusBuffers, AudioBusBuffers, channelBuffers64);

  // Input and output fields come in pairs of the same type, so only the offset distinguishes
  // inputs from outputs or inputEvents from outputEvents. The first pointer follows five 32-bit
  // integers, which again makes its position depend on the packing.
  EXPECT_SHAPE(sv::ProcessData, ProcessData);
  EXPECT_FIELD(sv::ProcessData, ProcessData, processMode);
  EXPECT_FIELD(sv::ProcessData, ProcessData, symbolicSampleSize);
  EXPECT_FIELD(sv::ProcessData, ProcessData, numSamples);
  EXPECT_FIELD(sv::ProcessData, ProcessData, numInputs);
  EXPECT_FIELD(sv::ProcessData, ProcessData, numOutputs);
  EXPECT_FIELD(sv::ProcessData, ProcessData, inputs);
  EXPECT_FIELD(sv::ProcessData, ProcessData, outputs);
  EXPECT_FIELD(sv::ProcessData, ProcessData, inputParameterChanges);
  EXPECT_FIELD(sv::ProcessData, ProcessData, outputParameterChanges);
  EXPECT_FIELD(sv::ProcessData, ProcessData, inputEvents);
  EXPECT_FIELD(sv::ProcessData, ProcessData, outputEvents);
  EXPECT_FIELD(sv::ProcessData, ProcessData, processContext);

  EXPECT_SHAPE(sv::FrameRate, FrameRate);
  EXPECT_FIELD(sv::FrameRate, FrameRate, framesPerSecond);
  EXPECT_FIELD(sv::FrameRate, FrameRate, flags);

  EXPECT_SHAPE(sv::Chord, Chord);
  EXPECT_FIELD(sv::Chord, Chord, keyNote);
  EXPECT_FIELD(sv::Chord, Chord, rootNote);
  EXPECT_FIELD(sv::Chord, Chord, chordMask);

  // Embeds Chord and FrameRate by value, so an error in either of them moves the fields that
  // follow. They are checked first so that a failure can be traced to the inner record.
  EXPECT_SHAPE(sv::ProcessContext, ProcessContext);
  EXPECT_FIELD(sv::ProcessContext, ProcessContext, state);
  EXPECT_FIELD(sv::ProcessContext, ProcessContext, sampleRate);
  EXPECT_FIELD(sv::ProcessContext, ProcessContext, projectTimeSamples);
  EXPECT_FIELD(sv::ProcessContext, ProcessContext, systemTime);
  // The spelling follows the official header. Because the macro uses the same token for both
  // records, correcting it on our side alone breaks the build.
  EXPECT_FIELD(sv::ProcessContext, ProcessContext, continousTimeSamples);
  EXPECT_FIELD(sv::ProcessContext, ProcessContext, projectTimeMusic);
  EXPECT_FIELD(sv::ProcessContext, ProcessContext, barPositionMusic);
  EXPECT_FIELD(sv::ProcessContext, ProcessContext, cycleStartMusic);
  EXPECT_FIELD(sv::ProcessContext, ProcessContext, cycleEndMusic);
  EXPECT_FIELD(sv::ProcessContext, ProcessContext, tempo);
  EXPECT_FIELD(sv::ProcessContext, ProcessContext, timeSigNumerator);
  EXPECT_FIELD(sv::ProcessContext, ProcessContext, timeSigDenominator);
  EXPECT_FIELD(sv::ProcessContext, ProcessContext, chord);
  EXPECT_FIELD(sv::ProcessContext, ProcessContext, smpteOffsetSubframes);
  EXPECT_FIELD(sv::ProcessContext, ProcessContext, frameRate);
  EXPECT_FIELD(sv::ProcessContext, ProcessContext, samplesToNextClock);
}

// Checks the common event header and then each payload separately. The size of Event depends on
// its largest payload, so a mismatch there is usually explained by one of the payload checks
// further down.
TEST(Records, Events) {
  EXPECT_SHAPE(sv::Event, Event);
  EXPECT_FIELD(sv::Event, Event, busIndex);
  EXPECT_FIELD(sv::Event, Event, sampleOffset);
  EXPECT_FIELD(sv::Event, Event, ppqPosition);
  EXPECT_FIELD(sv::Event, Event, flags);
  EXPECT_FIELD(sv::Event, Event, type);
  // This and the payload fields after it overlap in one union and share a single offset; the type
  // field tells which of them is valid.
  EXPECT_FIELD(sv::Event, Event, noteOn);
  EXPECT_FIELD(sv::Event, Event, noteOff);
  EXPECT_FIELD(sv::Event, Event, data);
  EXPECT_FIELD(sv::Event, Event, polyPressure);
  EXPECT_FIELD(sv::Event, Event, noteExpressionValue);
  EXPECT_FIELD(sv::Event, Event, noteExpressionText);
  EXPECT_FIELD(sv::Event, Event, chord);
  EXPECT_FIELD(sv::Event, Event, scale);
  EXPECT_FIELD(sv::Event, Event, midiCCOut);

  EXPECT_SHAPE(sv::NoteOnEvent, NoteOnEvent);
  EXPECT_FIELD(sv::NoteOnEvent, NoteOnEvent, channel);
  EXPECT_FIELD(sv::NoteOnEvent, NoteOnEvent, pitch);
  EXPECT_FIELD(sv::NoteOnEvent, NoteOnEvent, tuning);
  EXPECT_FIELD(sv::NoteOnEvent, NoteOnEvent, velocity);
  EXPECT_FIELD(sv::NoteOnEvent, NoteOnEvent, length);
  EXPECT_FIELD(sv::NoteOnEvent, NoteOnEvent, noteId);

  // The order differs from NoteOnEvent: tuning comes last here, at offset 12, but directly after
  // pitch there, at offset 4. Code that treats the two events alike would read a note ID or
  // velocity as the tuning.
  EXPECT_SHAPE(sv::NoteOffEvent, NoteOffEvent);
  EXPECT_FIELD(sv::NoteOffEvent, NoteOffEvent, channel);
  EXPECT_FIELD(sv::NoteOffEvent, NoteOffEvent, pitch);
  EXPECT_FIELD(sv::NoteOffEvent, NoteOffEvent, velocity);
  EXPECT_FIELD(sv::NoteOffEvent, NoteOffEvent, noteId);
  EXPECT_FIELD(sv::NoteOffEvent, NoteOffEvent, tuning);

  EXPECT_SHAPE(sv::DataEvent, DataEvent);
  EXPECT_FIELD(sv::DataEvent, DataEvent, size);
  EXPECT_FIELD(sv::DataEvent, DataEvent, type);
  // The record holds only a pointer to the data, not the data itself. The const of the pointed-to
  // bytes is part of the compared type.
  EXPECT_FIELD(sv::DataEvent, DataEvent, bytes);

  EXPECT_SHAPE(sv::PolyPressureEvent, PolyPressureEvent);
  EXPECT_FIELD(sv::PolyPressureEvent, PolyPressureEvent, channel);
  EXPECT_FIELD(sv::PolyPressureEvent, PolyPressureEvent, pitch);
  EXPECT_FIELD(sv::PolyPressureEvent, PolyPressureEvent, pressure);
  EXPECT_FIELD(sv::PolyPressureEvent, PolyPressureEvent, noteId);

  EXPECT_SHAPE(sv::NoteExpressionValueEvent, NoteExpressionValueEvent);
  EXPECT_FIELD(sv::NoteExpressionValueEvent, NoteExpressionValueEvent, typeId);
  EXPECT_FIELD(sv::NoteExpressionValueEvent, NoteExpressionValueEvent, noteId);
  EXPECT_FIELD(sv::NoteExpressionValueEvent, NoteExpressionValueEvent, value);

  EXPECT_SHAPE(sv::NoteExpressionTextEvent, NoteExpressionTextEvent);
  EXPECT_FIELD(sv::NoteExpressionTextEvent, NoteExpressionTextEvent, typeId);
  EXPECT_FIELD(sv::NoteExpressionTextEvent, NoteExpressionTextEvent, noteId);
  EXPECT_FIELD(sv::NoteExpressionTextEvent, NoteExpressionTextEvent, textLen);
  EXPECT_FIELD(sv::NoteExpressionTextEvent, NoteExpressionTextEvent, text);

  // Four 16-bit fields fill the first 8 bytes, so the text pointer follows without padding.
  EXPECT_SHAPE(sv::ChordEvent, ChordEvent);
  EXPECT_FIELD(sv::ChordEvent, ChordEvent, root);
  EXPECT_FIELD(sv::ChordEvent, ChordEvent, bassNote);
  EXPECT_FIELD(sv::ChordEvent, ChordEvent, mask);
  EXPECT_FIELD(sv::ChordEvent, ChordEvent, textLen);
  EXPECT_FIELD(sv::ChordEvent, ChordEvent, text);

  // Without a bass note only 6 bytes come before the text pointer, which still starts at offset 8
  // because of its alignment. The two bytes of padding make the record as large as ChordEvent, so
  // the shape check alone could not tell them apart.
  EXPECT_SHAPE(sv::ScaleEvent, ScaleEvent);
  EXPECT_FIELD(sv::ScaleEvent, ScaleEvent, root);
  EXPECT_FIELD(sv::ScaleEvent, ScaleEvent, mask);
  EXPECT_FIELD(sv::ScaleEvent, ScaleEvent, textLen);
  EXPECT_FIELD(sv::ScaleEvent, ScaleEvent, text);

  // Four single-byte fields at offsets 0 to 3, where an exchange of value and value2 is visible
  // only in the offset.
  EXPECT_SHAPE(sv::LegacyMIDICCOutEvent, LegacyMIDICCOutEvent);
  EXPECT_FIELD(sv::LegacyMIDICCOutEvent, LegacyMIDICCOutEvent, controlNumber);
  EXPECT_FIELD(sv::LegacyMIDICCOutEvent, LegacyMIDICCOutEvent, channel);
  EXPECT_FIELD(sv::LegacyMIDICCOutEvent, LegacyMIDICCOutEvent, value);
  EXPECT_FIELD(sv::LegacyMIDICCOutEvent, LegacyMIDICCOutEvent, value2);
}

// Holds references, so building the table copies no IDs; the objects they refer to are constants
// at namespace scope and outlive the test.
struct IIDCase {
  const char* name;
  const abi::InterfaceID& ours;
  // Binding to the array type, not to a pointer, lets the compiler reject anything that isn't a
  // full 16-byte ID.
  const sb::TUID& official;
};

// A wrong byte in an ID would not show up in the layout checks: queryInterface would simply not
// recognize the interface. Each row repeats the name three times, so a copied row has to be
// changed in all three places. A new interface needs a row here in addition to its slot checks.
TEST(InterfaceIDs, MatchOfficialBytes) {
  const IIDCase cases[] = {
      {"FUnknown", abi::FUnknownIID, sb::FUnknown_iid},
      {"IPluginBase", abi::IPluginBaseIID, sb::IPluginBase_iid},
      {"IPluginFactory", abi::IPluginFactoryIID, sb::IPluginFactory_iid},
      {"IPluginFactory2", abi::IPluginFactory2IID, sb::IPluginFactory2_iid},
      {"IPluginFactory3", abi::IPluginFactory3IID, sb::IPluginFactory3_iid},
      {"IComponent", abi::IComponentIID, sv::IComponent_iid},
      {"IAudioProcessor", abi::IAudioProcessorIID, sv::IAudioProcessor_iid},
      {"IEditController", abi::IEditControllerIID, sv::IEditController_iid},
      {"IUnitInfo", abi::IUnitInfoIID, sv::IUnitInfo_iid},
      {"IMidiMapping", abi::IMidiMappingIID, sv::IMidiMapping_iid},
      {"IProcessContextRequirements", abi::IProcessContextRequirementsIID, sv::IProcessContextRequirements_iid},
      {"IPlugView", abi::IPlugViewIID, sb::IPlugView_iid},
      {"IPlugViewContentScaleSupport", abi::IPlugViewContentScaleSupportIID,
       sb::IPlugViewContentScaleSupport_iid},
      {"ITimerHandler", abi::ITimerHandlerIID, sl::ITimerHandler_iid},
      {"IEventHandler", abi::IEventHandlerIID, sl::IEventHandler_iid},
      {"IComponentHandler", abi::IComponentHandlerIID, sv::IComponentHandler_iid},
      {"IComponentHandler2", abi::IComponentHandler2IID, sv::IComponentHandler2_iid},
      {"IUnitHandler", abi::IUnitHandlerIID, sv::IUnitHandler_iid},
      {"IHostApplication", abi::IHostApplicationIID, sv::IHostApplication_iid},
      {"IPlugFrame", abi::IPlugFrameIID, sb::IPlugFrame_iid},
      {"IRunLoop", abi::IRunLoopIID, sl::IRunLoop_iid},
      {"IParameterChanges", abi::IParameterChangesIID, sv::IParameterChanges_iid},
      {"IParamValueQueue", abi::IParamValueQueueIID, sv::IParamValueQueue_iid},
      {"IEventList", abi::IEventListIID, sv::IEventList_iid},
      {"IBStream", abi::IBStreamIID, sb::IBStream_iid},
  };
  for (const auto& c : cases) {
    // Compares the raw bytes first, without involving the helper under test.
    EXPECT_EQ(std::memcmp(c.ours.bytes, c.official, 16), 0) << c.name;
    // Runs the bridge's own comparison on the same pair, so a fault in SameID is reported apart
    // from a wrong ID. The official bytes come first, in the form in which a caller passes them.
    EXPECT_TRUE(abi::SameID(c.official, c.ours)) << c.name;
  }
}

// Pins the byte order without the help of the headers: the bytes are stored in the order in which
// the ID is written, so the first group 7A4D811C begins with 7A. In a build that uses the COM
// layout the first three groups would be stored in little-endian order, starting with 1C.
TEST(InterfaceIDs, BytesFollowTheWrittenForm) {
  // 7A4D811C-5211-4A1F-AED9-D2EE0B43BF9F
  const abi::uint8 factory[16] = {0x7A, 0x4D, 0x81, 0x1C, 0x52, 0x11, 0x4A, 0x1F,
                                  0xAE, 0xD9, 0xD2, 0xEE, 0x0B, 0x43, 0xBF, 0x9F};
  EXPECT_EQ(std::memcmp(abi::IPluginFactoryIID.bytes, factory, 16), 0);
  // A null pointer is a permitted first argument and matches nothing, so callers may hand on what
  // they received without a check of their own.
  EXPECT_FALSE(abi::SameID(nullptr, abi::FUnknownIID));
  // Two different IDs must not match; without this case a SameID that accepted any non-null input
  // would pass the table test.
  EXPECT_FALSE(abi::SameID(abi::IComponentIID.bytes, abi::FUnknownIID));
}

TEST(Constants, MatchOfficialValues) {
  // Both values are widened to long long so that enumerators and integers of different width and
  // signedness can share one table. Widening keeps a sign mismatch visible: an int32 of -1 stays
  // -1, while a uint32 with all bits set becomes 4294967295, and the two compare unequal.
  struct Case {
    const char* name;
    long long ours;
    long long official;
  };
  // A repeated value is no problem, because rows are checked independently; kResultOk and
  // kResultTrue, for instance, are two names for the same code. The speaker masks are unsigned
  // 64-bit values, so they are cast explicitly instead of leaving a narrowing conversion to the
  // braces.
  const Case cases[] = {
      {"kNoInterface", abi::kNoInterface, sb::kNoInterface},
      {"kResultOk", abi::kResultOk, sb::kResultOk},
      {"kResultTrue", abi::kResultTrue, sb::kResultTrue},
      {"kResultFalse", abi::kResultFalse, sb::kResultFalse},
      {"kInvalidArgument", abi::kInvalidArgument, sb::kInvalidArgument},
      {"kNotImplemented", abi::kNotImplemented, sb::kNotImplemented},
      {"kInternalError", abi::kInternalError, sb::kInternalError},
      {"kNotInitialized", abi::kNotInitialized, sb::kNotInitialized},
      {"kOutOfMemory", abi::kOutOfMemory, sb::kOutOfMemory},
      {"kClassesDiscardable", abi::kClassesDiscardable, sb::PFactoryInfo::kClassesDiscardable},
      {"kLicenseCheck", abi::kLicenseCheck, sb::PFactoryInfo::kLicenseCheck},
      {"kComponentNonDiscardable", abi::kComponentNonDiscardable, sb::PFactoryInfo::kComponentNonDiscardable},
      {"kUnicode", abi::kUnicode, sb::PFactoryInfo::kUnicode},
      {"kFactoryURLSize", abi::kFactoryURLSize, sb::PFactoryInfo::kURLSize},
      {"kFactoryEmailSize", abi::kFactoryEmailSize, sb::PFactoryInfo::kEmailSize},
      {"kFactoryNameSize", abi::kFactoryNameSize, sb::PFactoryInfo::kNameSize},
      {"kManyInstances", abi::kManyInstances, sb::PClassInfo::kManyInstances},
      {"kClassCategorySize", abi::kClassCategorySize, sb::PClassInfo::kCategorySize},
      {"kClassNameSize", abi::kClassNameSize, sb::PClassInfo::kNameSize},
      {"kClassVendorSize", abi::kClassVendorSize, sb::PClassInfo2::kVendorSize},
      {"kClassVersionSize", abi::kClassVersionSize, sb::PClassInfo2::kVersionSize},
      {"kClassSubCategoriesSize", abi::kClassSubCategoriesSize, sb::PClassInfo2::kSubCategoriesSize},
      {"kAudio", abi::kAudio, sv::kAudio},
      {"kEvent", abi::kEvent, sv::kEvent},
      {"kInput", abi::kInput, sv::kInput},
      {"kOutput", abi::kOutput, sv::kOutput},
      {"kMain", abi::kMain, sv::kMain},
      {"kAux", abi::kAux, sv::kAux},
      {"kDefaultActive", abi::kDefaultActive, sv::BusInfo::kDefaultActive},
      {"kIsControlVoltage", abi::kIsControlVoltage, sv::BusInfo::kIsControlVoltage},
      {"kSimple", abi::kSimple, sv::kSimple},
      {"kAdvanced", abi::kAdvanced, sv::kAdvanced},
      {"kOfflineProcessing", abi::kOfflineProcessing, sv::kOfflineProcessing},
      {"kRealtime", abi::kRealtime, sv::kRealtime},
      {"kPrefetch", abi::kPrefetch, sv::kPrefetch},
      {"kOffline", abi::kOffline, sv::kOffline},
      {"kSample32", abi::kSample32, sv::kSample32},
      {"kSample64", abi::kSample64, sv::kSample64},
      {"kNoTail", abi::kNoTail, sv::kNoTail},
      {"kInfiniteTail", abi::kInfiniteTail, sv::kInfiniteTail},
      {"kSpeakerL", static_cast<long long>(abi::kSpeakerL), static_cast<long long>(sv::kSpeakerL)},
      {"kSpeakerR", static_cast<long long>(abi::kSpeakerR), static_cast<long long>(sv::kSpeakerR)},
      {"kSpeakerC", static_cast<long long>(abi::kSpeakerC), static_cast<long long>(sv::kSpeakerC)},
      {"kSpeakerLfe", static_cast<long long>(abi::kSpeakerLfe), static_cast<long long>(sv::kSpeakerLfe)},
      {"kSpeakerLs", static_cast<long long>(abi::kSpeakerLs), static_cast<long long>(sv::kSpeakerLs)},
      {"kSpeakerRs", static_cast<long long>(abi::kSpeakerRs), static_cast<long long>(sv::kSpeakerRs)},
      {"kSpeakerSl", static_cast<long long>(abi::kSpeakerSl), static_cast<long long>(sv::kSpeakerSl)},
      {"kSpeakerSr", static_cast<long long>(abi::kSpeakerSr), static_cast<long long>(sv::kSpeakerSr)},
      {"kSpeakerM", static_cast<long long>(abi::kSpeakerM), static_cast<long long>(sv::kSpeakerM)},
      {"kMono", static_cast<long long>(abi::kMono), static_cast<long long>(sv::SpeakerArr::kMono)},
      {"kStereo", static_cast<long long>(abi::kStereo), static_cast<long long>(sv::SpeakerArr::kStereo)},
      {"k40Music", static_cast<long long>(abi::k40Music), static_cast<long long>(sv::SpeakerArr::k40Music)},
      {"k50", static_cast<long long>(abi::k50), static_cast<long long>(sv::SpeakerArr::k50)},
      {"k51", static_cast<long long>(abi::k51), static_cast<long long>(sv::SpeakerArr::k51)},
      {"k70Music", static_cast<long long>(abi::k70Music), static_cast<long long>(sv::SpeakerArr::k70Music)},
      {"k71Music", static_cast<long long>(abi::k71Music), static_cast<long long>(sv::SpeakerArr::k71Music)},
      {"kCanAutomate", abi::kCanAutomate, sv::ParameterInfo::kCanAutomate},
      {"kIsReadOnly", abi::kIsReadOnly, sv::ParameterInfo::kIsReadOnly},
      {"kIsWrapAround", abi::kIsWrapAround, sv::ParameterInfo::kIsWrapAround},
      {"kIsList", abi::kIsList, sv::ParameterInfo::kIsList},
      {"kIsHidden", abi::kIsHidden, sv::ParameterInfo::kIsHidden},
      {"kIsProgramChange", abi::kIsProgramChange, sv::ParameterInfo::kIsProgramChange},
      {"kIsBypass", abi::kIsBypass, sv::ParameterInfo::kIsBypass},
      {"kReloadComponent", abi::kReloadComponent, sv::kReloadComponent},
      {"kIoChanged", abi::kIoChanged, sv::kIoChanged},
      {"kParamValuesChanged", abi::kParamValuesChanged, sv::kParamValuesChanged},
      {"kLatencyChanged", abi::kLatencyChanged, sv::kLatencyChanged},
      {"kParamTitlesChanged", abi::kParamTitlesChanged, sv::kParamTitlesChanged},
      {"kMidiCCAssignmentChanged", abi::kMidiCCAssignmentChanged, sv::kMidiCCAssignmentChanged},
      {"kNoteExpressionChanged", abi::kNoteExpressionChanged, sv::kNoteExpressionChanged},
      {"kIoTitlesChanged", abi::kIoTitlesChanged, sv::kIoTitlesChanged},
      {"kPrefetchableSupportChanged", abi::kPrefetchableSupportChanged, sv::kPrefetchableSupportChanged},
      {"kRoutingInfoChanged", abi::kRoutingInfoChanged, sv::kRoutingInfoChanged},
      {"kNoParamId", abi::kNoParamId, sv::kNoParamId},
      {"kCountCtrlNumber", abi::kCountCtrlNumber, sv::kCountCtrlNumber},
      {"kRootUnitId", abi::kRootUnitId, sv::kRootUnitId},
      {"kNoParentUnitId", abi::kNoParentUnitId, sv::kNoParentUnitId},
      {"kNoProgramListId", abi::kNoProgramListId, sv::kNoProgramListId},
      {"kAllProgramInvalid", abi::kAllProgramInvalid, sv::kAllProgramInvalid},
      {"kIBSeekSet", abi::kIBSeekSet, sb::IBStream::kIBSeekSet},
      {"kIBSeekCur", abi::kIBSeekCur, sb::IBStream::kIBSeekCur},
      {"kIBSeekEnd", abi::kIBSeekEnd, sb::IBStream::kIBSeekEnd},
      {"kNeedSystemTime", abi::kNeedSystemTime, sv::IProcessContextRequirements::kNeedSystemTime},
      {"kNeedContinousTimeSamples", abi::kNeedContinousTimeSamples, sv::IProcessContextRequirements::kNeedContinousTimeSamples},
      {"kNeedProjectTimeMusic", abi::kNeedProjectTimeMusic, sv::IProcessContextRequirements::kNeedProjectTimeMusic},
      {"kNeedBarPositionMusic", abi::kNeedBarPositionMusic, sv::IProcessContextRequirements::kNeedBarPositionMusic},
      {"kNeedCycleMusic", abi::kNeedCycleMusic, sv::IProcessContextRequirements::kNeedCycleMusic},
      {"kNeedSamplesToNextClock", abi::kNeedSamplesToNextClock, sv::IProcessContextRequirements::kNeedSamplesToNextClock},
      {"kNeedTempo", abi::kNeedTempo, sv::IProcessContextRequirements::kNeedTempo},
      {"kNeedTimeSignature", abi::kNeedTimeSignature, sv::IProcessContextRequirements::kNeedTimeSignature},
      {"kNeedChord", abi::kNeedChord, sv::IProcessContextRequirements::kNeedChord},
      {"kNeedFrameRate", abi::kNeedFrameRate, sv::IProcessContextRequirements::kNeedFrameRate},
      {"kNeedTransportState", abi::kNeedTransportState, sv::IProcessContextRequirements::kNeedTransportState},
      {"kPlaying", abi::kPlaying, sv::ProcessContext::kPlaying},
      {"kCycleActive", abi::kCycleActive, sv::ProcessContext::kCycleActive},
      {"kRecording", abi::kRecording, sv::ProcessContext::kRecording},
      {"kSystemTimeValid", abi::kSystemTimeValid, sv::ProcessContext::kSystemTimeValid},
      {"kProjectTimeMusicValid", abi::kProjectTimeMusicValid, sv::ProcessContext::kProjectTimeMusicValid},
      {"kTempoValid", abi::kTempoValid, sv::ProcessContext::kTempoValid},
      {"kBarPositionValid", abi::kBarPositionValid, sv::ProcessContext::kBarPositionValid},
      {"kCycleValid", abi::kCycleValid, sv::ProcessContext::kCycleValid},
      {"kTimeSigValid", abi::kTimeSigValid, sv::ProcessContext::kTimeSigValid},
      {"kSmpteValid", abi::kSmpteValid, sv::ProcessContext::kSmpteValid},
      {"kClockValid", abi::kClockValid, sv::ProcessContext::kClockValid},
      {"kContTimeValid", abi::kContTimeValid, sv::ProcessContext::kContTimeValid},
      {"kChordValid", abi::kChordValid, sv::ProcessContext::kChordValid},
      {"kPullDownRate", abi::kPullDownRate, sv::FrameRate::kPullDownRate},
      {"kDropRate", abi::kDropRate, sv::FrameRate::kDropRate},
      {"kNoteOnEvent", abi::kNoteOnEvent, sv::Event::kNoteOnEvent},
      {"kNoteOffEvent", abi::kNoteOffEvent, sv::Event::kNoteOffEvent},
      {"kDataEvent", abi::kDataEvent, sv::Event::kDataEvent},
      {"kPolyPressureEvent", abi::kPolyPressureEvent, sv::Event::kPolyPressureEvent},
      {"kNoteExpressionValueEvent", abi::kNoteExpressionValueEvent, sv::Event::kNoteExpressionValueEvent},
      {"kNoteExpressionTextEvent", abi::kNoteExpressionTextEvent, sv::Event::kNoteExpressionTextEvent},
      {"kChordEvent", abi::kChordEvent, sv::Event::kChordEvent},
      {"kScaleEvent", abi::kScaleEvent, sv::Event::kScaleEvent},
      {"kLegacyMIDICCOutEvent", abi::kLegacyMIDICCOutEvent, sv::Event::kLegacyMIDICCOutEvent},
      {"kIsLive", abi::kIsLive, sv::Event::kIsLive},
      {"kMidiSysEx", abi::kMidiSysEx, sv::DataEvent::kMidiSysEx},
  };
  // Streams the name because the numbers alone would not show which constant differs.
  for (const auto& c : cases) EXPECT_EQ(c.ours, c.official) << c.name;

  // Wrapping one side in a string_view makes the comparison look at the characters; two plain
  // character pointers would be compared by address.
  EXPECT_EQ(std::string_view(abi::kPlatformTypeX11EmbedWindowID), sb::kPlatformTypeX11EmbedWindowID);
  EXPECT_EQ(std::string_view(abi::kEditorViewType), sv::ViewType::kEditor);
  // The official names on this line and the next are preprocessor macros, which is why they carry
  // no namespace.
  EXPECT_EQ(std::string_view(abi::kAudioEffectClassCategory), kVstAudioEffectClass);
  // The version text comes from the headers in use, so moving to headers with another version
  // makes this line fail until the constant in the abi is updated to match.
  EXPECT_EQ(std::string_view(abi::kInterfaceVersionString), kVstVersionString);
}

}  // namespace
