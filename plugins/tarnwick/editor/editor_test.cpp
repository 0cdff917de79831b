#include "plugins/tarnwick/editor/editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <variant>

#include "plugins/tarnwick/editor/classes.h"
#include "plugins/tarnwick/engine/processor.h"
#include "ui/panelkit/panel_internal.h"
#include "ui/raster/image.h"

namespace tarnwick {
namespace {

namespace panelkit = nuvrel::panelkit;
namespace plugin = nuvrel::plugin;

TEST(Editor, DialCurveIsTakenAtSinglePrecision) { EXPECT_DOUBLE_EQ(frequencyDialCurve, 0.23325826330342775); }

TEST(Editor, DisplayOrderRoundsHalvesToEven) {
  struct row {
    double n;
    int order;
  };
  for (const row& r : {row{0, 2}, row{0.5, 9}, row{1, 16}, row{1.0 / 28, 2}, row{3.0 / 28, 4}, row{5.0 / 28, 4},
                       row{0.04, 3}}) {
    EXPECT_EQ(displayOrder(r.n), r.order) << r.n;
  }
}

TEST(Editor, Readouts) {
  processor p(archiveEditor);
  const auto& f = *p.controls[frequencyID];
  struct row {
    uint32_t id;
    double n;
    const char* text;
  };
  for (const row& r : {row{frequencyID, f.Normalize(1000), "1.00 kHz"}, row{frequencyID, f.Normalize(999.4), "999 Hz"},
                       row{frequencyID, f.Normalize(999.51), "1.00 kHz"}, row{frequencyID, f.Normalize(999.49), "999 Hz"}, row{frequencyID, f.Normalize(20000), "20.00 kHz"},
                       row{frequencyID, f.Normalize(20), "20 Hz"}, row{frequencyID, -1, "0 Hz"},
                       row{orderID, 0, "2"}, row{orderID, 0.5, "9"}, row{orderID, 1, "16"}, row{orderID, -1, "0"},
                       row{lowDriveID, 0.25, "25%"}, row{lowDriveID, 0.255, "25.5%"}, row{highDriveID, 1, "100%"},
                       row{highDriveID, 0, "0%"}, row{highDriveID, -0.0, "0%"}, row{lowDriveID, -1, "OFF"},
                       row{orderID, -0.0, "2"}, row{frequencyID, -0.0, "20 Hz"}}) {
    EXPECT_EQ(readout(r.id, *p.controls[r.id], r.n), r.text) << r.id << " " << r.n;
  }
}

TEST(Editor, TravelOfFrequencyOrderAndDrive) {
  processor p(archiveEditor);
  const auto& f = *p.controls[frequencyID];
  struct row {
    uint32_t id;
    double n;
    double travel;
    double tolerance;
  };
  for (const row& r : {row{frequencyID, f.Normalize(100), 0.276, 0.0005}, row{frequencyID, f.Normalize(1000), 0.495, 0.0005},
                       row{frequencyID, f.Normalize(5000), 0.723, 0.0005}, row{frequencyID, 0, 0, 0},
                       row{frequencyID, 1, 1, 1e-12}, row{frequencyID, -0.5, 0, 0}, row{orderID, 0.5, 0.5, 0},
                       row{orderID, 0.04, 1.0 / 14, 1e-15}, row{orderID, 2, 1, 0}, row{lowDriveID, 0.3, 0.3, 0},
                       row{highDriveID, 1.5, 1, 0}}) {
    EXPECT_NEAR(travel(p, r.id, r.n), r.travel, r.tolerance) << r.id << " " << r.n;
  }
  // The host's own normalized values of these frequencies differ from their travel.
  EXPECT_NEAR(f.Normalize(100), 0.233, 0.0005);
  EXPECT_NEAR(f.Normalize(1000), 0.566, 0.0005);
  EXPECT_NEAR(f.Normalize(5000), 0.799, 0.0005);
}

TEST(Editor, FrequencyAtInvertsTravel) {
  processor p(archiveEditor);
  const auto& f = *p.controls[frequencyID];
  for (double n : {0.0, 0.1, 0.233, 0.5, 0.566, 0.9, 1.0}) {
    EXPECT_NEAR(frequencyAt(f, travel(frequencyID, f, n)), n, 1e-9) << n;
  }
}

TEST(Editor, LayoutPerEdition) {
  for (uint8_t edition : {archiveEditor, feldspanZIP}) {
    processor p(edition);
    panelkit::Layout l = layout(p);
    EXPECT_EQ(l.Title, edition == feldspanZIP ? "Feldspan" : "Tarnwick");
    EXPECT_EQ(l.Width, 784);
    EXPECT_EQ(l.Height, 320);
    ASSERT_NE(l.Skin, nullptr);
    ASSERT_EQ(l.Controls.size(), 4u);
    for (size_t i = 0; i < 4; i++) {
      const auto& d = std::get<panelkit::Dial>(l.Controls[i]);
      EXPECT_EQ(d.ID, knobs[i].id);
      EXPECT_EQ(d.X, knobs[i].x);
      EXPECT_EQ(d.Y, knobs[i].y);
      EXPECT_EQ(d.Radius, knobs[i].r);
      EXPECT_EQ(d.ValueY, 282);
      EXPECT_TRUE(d.Label.empty());
      EXPECT_TRUE(d.Low.empty() && d.High.empty());
      ASSERT_TRUE(d.Format);
      EXPECT_EQ(bool(d.Value), edition == feldspanZIP);
      EXPECT_EQ(bool(d.Place), d.ID == frequencyID);
      EXPECT_EQ(bool(d.At), d.ID == frequencyID);
    }
    const auto& freq = std::get<panelkit::Dial>(l.Controls[1]);
    EXPECT_NEAR(freq.Place(p.controls[frequencyID]->Normalize(1000)), 0.495, 0.0005);
    EXPECT_EQ(freq.Format(-1), "0 Hz");
  }
}

TEST(Editor, UntouchedLegacyControlsReadAsNothing) {
  processor p(feldspanZIP);
  p.edited->store(initialLegacyEdited);
  panelkit::Layout l = layout(p);
  auto value = [&](size_t row, double n) { return std::get<panelkit::Dial>(l.Controls[row]).Value(n); };
  EXPECT_EQ(value(1, 0), -1);   // frequency untouched
  EXPECT_EQ(value(2, 0), -1);   // order untouched
  EXPECT_EQ(value(0, 0), 0);    // distortion counts as edited from the start
  EXPECT_EQ(value(1, 0.3), 0.3);
  p.markEdited(frequencyID);  // a touch in the editor, whatever value it leaves
  EXPECT_EQ(value(1, 0), 0);
  EXPECT_EQ(value(2, 0), -1);
  EXPECT_EQ(std::get<panelkit::Dial>(l.Controls[1]).Format(value(1, 0)), "20 Hz");
}

TEST(Editor, OrderParameterOwnedByTheEditor) {
  auto o = editorOrder();
  EXPECT_EQ(o->ID, orderID);
  EXPECT_EQ(o->Name, "Order");
  EXPECT_EQ(o->ShortName, "Order");
  EXPECT_EQ(o->StepCount, 14);
  EXPECT_EQ(o->Min, 2);
  EXPECT_EQ(o->Max, 16);
  EXPECT_EQ(o->DefaultValue, 0);
  EXPECT_NE(o->Flags & nuvrel::param::CanAutomate, 0u);
}

// The class makes the editor of its processor, except the edition that leaves it to the host.
TEST(Editor, CreateEditorPerEdition) {
  for (int edition : {0, 1, 2}) {
    auto cls = NewEditorClass(edition);
    auto proc = cls->CreateProcessor();
    plugin::EditorContext ctx;
    auto view = dynamic_cast<plugin::EditorPlugin&>(*cls).CreateEditor(*proc, ctx);
    if (edition == retainedHostControls) {
      EXPECT_EQ(view, nullptr);
      continue;
    }
    ASSERT_NE(view, nullptr) << edition;
    EXPECT_EQ(view->InitialSize(), (plugin::EditorSize{784, 320}));
  }
}

// Host values as the panel reads them, without a host.
class fakeParams : public nuvrel::editorkit::Params {
 public:
  std::array<double, 4> values{};
  std::pair<double, bool> Normalized(uint32_t id) override {
    return id < 4 ? std::pair{values[id], true} : std::pair{0.0, false};
  }
  nuvrel::errors::Error BeginEdit(uint32_t) override { return {}; }
  nuvrel::errors::Error PerformEdit(uint32_t, double) override { return {}; }
  nuvrel::errors::Error EndEdit(uint32_t) override { return {}; }
};

// Passes the panel's states on to the real skin and keeps the last ones.
class recordingSkin : public panelkit::Skin {
 public:
  explicit recordingSkin(std::shared_ptr<panelkit::Skin> inner) : inner(std::move(inner)) {}
  void Paint(nuvrel::raster::Image& img, double scale, const std::vector<panelkit::State>& s) override {
    states = s;
    inner->Paint(img, scale, s);
  }
  bool Tick() override { return inner->Tick(); }
  std::shared_ptr<panelkit::Skin> inner;
  std::vector<panelkit::State> states;
};

TEST(Editor, PanelShowsTheReadoutsOfTheHostValues) {
  processor p(feldspanZIP);
  p.edited->store(initialLegacyEdited);
  auto params = std::make_shared<fakeParams>();
  params->values = {0, 0.53, 0, 0.255};
  std::array<nuvrel::param::ParameterPtr, 4> bound = p.controls;
  bound[orderID] = editorOrder();
  panelkit::Layout l = layout(p);
  auto skin = std::make_shared<recordingSkin>(l.Skin);
  l.Skin = skin;
  auto panel = panelkit::New(params, dialSource(bound), std::move(l));
  ASSERT_TRUE(panel.has_value());
  nuvrel::raster::Image frame = nuvrel::raster::NewImage(784, 320);
  (*panel)->Paint(frame, 1);
  ASSERT_EQ(skin->states.size(), 4u);
  std::vector<std::string> texts;
  for (const auto& s : skin->states) texts.push_back(s.Text);
  EXPECT_EQ(texts, (std::vector<std::string>{"0%", "0 Hz", "9", "25.5%"}));
  EXPECT_EQ(skin->states[1].Value, -1);

  p.markEdited(frequencyID);
  (*panel)->Paint(frame, 1);
  EXPECT_EQ(skin->states[1].Text, "20 Hz");
}

// Keeps what the panel sends, as a host would echo it back.
class storingParams : public fakeParams {
 public:
  nuvrel::errors::Error PerformEdit(uint32_t id, double v) override {
    if (id < 4) values[id] = v;
    return {};
  }
};

class blankSkin : public panelkit::Skin {
 public:
  void Paint(nuvrel::raster::Image&, double, const std::vector<panelkit::State>&) override {}
  bool Tick() override { return false; }
};

class quietWindow : public panelkit::Window {
 public:
  bool Capture() override { return true; }
  void ReleaseCapture() override {}
  void Focus() override {}
  void HoldFocus() override {}
  void ReturnFocus() override {}
  void Invalidate() override {}
  void SetClipboardText(std::string_view) override {}
  void RequestClipboardText() override {}
};

nuvrel::native::Event key(nuvrel::native::Key k, int32_t rune = 0) {
  nuvrel::native::Event ev;
  ev.Kind = nuvrel::native::EventKeyDown;
  ev.Key = k;
  ev.Rune = rune;
  ev.RawKey = uint32_t(rune);
  return ev;
}

TEST(Editor, TypedValuesReachTheHostParameters) {
  processor p(archiveEditor);
  const auto& f = *p.controls[frequencyID];
  struct row {
    size_t knob;  // row of the knob table, reached by that many tabs
    const char* typed;
    double normalized;
    const char* shown;
  };
  for (const row& r : {row{1, "2.5k", f.Normalize(2500), "2.50 kHz"}, row{1, "2.5 kHz", f.Normalize(2500), "2.50 kHz"},
                       row{1, "440", f.Normalize(440), "440 Hz"}, row{0, "50", 0.5, "50%"},
                       row{3, "0", 0, "0%"}, row{2, "7", 5.0 / 14, "7"}}) {
    auto params = std::make_shared<storingParams>();
    params->values = {0.5, 0.5, 0.5, 0.5};
    std::array<nuvrel::param::ParameterPtr, 4> bound = p.controls;
    bound[orderID] = editorOrder();
    panelkit::Layout l = layout(p);
    auto skin = std::make_shared<recordingSkin>(std::make_shared<blankSkin>());  // no plate to compose
    l.Skin = skin;
    auto panel = panelkit::New(params, dialSource(bound), std::move(l));
    ASSERT_TRUE(panel.has_value());
    quietWindow win;
    (*panel)->Attach(&win);
    for (size_t i = 0; i <= r.knob; i++) ASSERT_TRUE((*panel)->Event(key(nuvrel::native::KeyTab)));
    ASSERT_TRUE((*panel)->Event(key(nuvrel::native::KeyEnter)));
    for (const char* c = r.typed; *c; c++) ASSERT_TRUE((*panel)->Event(key(nuvrel::native::KeyNone, *c)));
    ASSERT_TRUE((*panel)->Event(key(nuvrel::native::KeyEnter)));
    const uint32_t id = knobs[r.knob].id;
    EXPECT_NEAR(params->values[id], r.normalized, 1e-9) << r.typed;
    nuvrel::raster::Image frame = nuvrel::raster::NewImage(784, 320);
    (*panel)->Paint(frame, 1);
    ASSERT_EQ(skin->states.size(), 4u);
    EXPECT_EQ(skin->states[r.knob].Text, r.shown) << r.typed;
    (*panel)->Detach();
  }
}

// Every readout of both editions with an editor offers, in its text entry, a text that reads
// back as the value it shows: unchanged, Return sends nothing; typed again, it sets what the
// readout showed. A readout in kHz keeps its "k", which the number alone would lose (1.00 kHz
// would be read as 1 Hz).
TEST(Editor, EntryTextReadsBackAsTheReadout) {
  struct row {
    uint32_t id;
    double plain;  // the control's plain value, or -1 for an untouched legacy control at 0
    const char* shown;
    const char* offered;
  };
  const row common[] = {
      {frequencyID, 20, "20 Hz", "20"},           {frequencyID, 440, "440 Hz", "440"},
      {frequencyID, 999.4, "999 Hz", "999"},      {frequencyID, 999.6, "1.00 kHz", "1.00k"},
      {frequencyID, 1003, "1.00 kHz", "1.00k"},   {frequencyID, 2500, "2.50 kHz", "2.50k"},
      {frequencyID, 12345, "12.35 kHz", "12.35k"}, {frequencyID, 20000, "20.00 kHz", "20.00k"},
      {orderID, 2, "2", "2"},                     {orderID, 9.4, "9", "9"},
      {orderID, 16, "16", "16"},                  {lowDriveID, 0, "0%", "0"},
      {lowDriveID, 25.5, "25.5%", "25.5"},        {highDriveID, 100, "100%", "100"},
  };
  const row untouched[] = {{frequencyID, -1, "0 Hz", "0"}, {orderID, -1, "0", "0"}};
  for (uint8_t edition : {archiveEditor, feldspanZIP}) {
    std::vector<row> rows(std::begin(common), std::end(common));
    if (edition == feldspanZIP) rows.insert(rows.end(), std::begin(untouched), std::end(untouched));
    for (const row& r : rows) {
      SCOPED_TRACE(std::string(editionOf(edition).title) + " " + r.shown);
      processor p(edition);
      p.edited->store(r.plain < 0 ? initialLegacyEdited : 0xF);
      const nuvrel::param::Parameter& control = *p.controls[r.id];
      auto params = std::make_shared<storingParams>();
      params->values = {0.5, 0.5, 0.5, 0.5};
      params->values[r.id] = r.plain < 0 ? 0 : control.Normalize(r.plain);
      const double before = params->values[r.id];
      std::array<nuvrel::param::ParameterPtr, 4> bound = p.controls;
      bound[orderID] = editorOrder();
      panelkit::Layout l = layout(p);
      auto skin = std::make_shared<recordingSkin>(std::make_shared<blankSkin>());
      l.Skin = skin;
      auto panel = panelkit::New(params, dialSource(bound), std::move(l));
      ASSERT_TRUE(panel.has_value());
      quietWindow win;
      (*panel)->Attach(&win);
      size_t row = 0;  // of the knob table, reached by that many tabs
      while (knobs[row].id != r.id) row++;
      nuvrel::raster::Image frame = nuvrel::raster::NewImage(784, 320);
      (*panel)->Paint(frame, 1);
      EXPECT_EQ(skin->states[row].Text, r.shown);

      for (size_t i = 0; i <= row; i++) ASSERT_TRUE((*panel)->Event(key(nuvrel::native::KeyTab)));
      ASSERT_TRUE((*panel)->Event(key(nuvrel::native::KeyEnter)));
      ASSERT_TRUE((*panel)->state().entry.has_value());
      const std::string offered = panelkit::utf8((*panel)->state().entry->text);
      EXPECT_EQ(offered, r.offered);
      ASSERT_TRUE((*panel)->Event(key(nuvrel::native::KeyEnter)));
      EXPECT_EQ(params->values[r.id], before) << "Return on the offered text sent an edit";

      // Typed again, with a blank after it so that it counts as typed.
      ASSERT_TRUE((*panel)->Event(key(nuvrel::native::KeyEnter)));
      for (char c : offered + " ") ASSERT_TRUE((*panel)->Event(key(nuvrel::native::KeyNone, c)));
      ASSERT_TRUE((*panel)->Event(key(nuvrel::native::KeyEnter)));
      EXPECT_EQ(readout(r.id, control, params->values[r.id]), readout(r.id, control, before)) << offered;
      (*panel)->Detach();
    }
  }
}

}  // namespace
}  // namespace tarnwick
