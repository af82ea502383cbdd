/*
 * Turns a scroll position into the few cell views that overlap the viewport. ReloadData asks the
 * source for sizes and builds _offsets and _sizes; Refresh compares that layout with _scroll,
 * parks the views that left and requests those that entered. Drags, tweens, glides and jumps all
 * move the list through SetScrollPosition, which clamps and refreshes. Before the first reload the
 * content height is 0, so the position stays at 0. A new source only sets _reloadPending, which
 * Update or a jump acts on.
 */
#include "engine/listview/ListView.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"

namespace df {

DF_REGISTER_COMPONENT(ListView);
DF_REGISTER_COMPONENT(ListCellView);

namespace {
// Below this speed (list units per second) a glide stops.
constexpr float MIN_GLIDE_SPEED = 1.f;
}  // namespace

void ListView::Describe(Fields<ListView>& f) {
  f("content", &ListView::content)("spacing", &ListView::spacing)("paddingTop", &ListView::paddingTop)(
      "paddingBottom", &ListView::paddingBottom)("inertia", &ListView::inertia)("decelerationRate", &ListView::decelerationRate);
}

void ListView::Awake() { Initialize(); }

void ListView::Initialize() {
  if (content) return;
  content.Reset(GameObject::Create("Content", gameObject()));
}

void ListView::SetDataSource(Component* source) {
  _source.Reset(source);
  // A component of the wrong type is still stored, but DataSource() then yields null and the
  // reload produces an empty list.
  if (source && !dynamic_cast<IListViewDataSource*>(source))
    Log::Error("ListView '" + gameObject()->name + "': " + source->TypeName() + " is no list data source");
  _reloadPending = true;
}

IListViewDataSource* ListView::DataSource() const { return dynamic_cast<IListViewDataSource*>(_source.Get()); }

float ListView::ViewportHeight() const {
  auto* rt = gameObject()->GetComponent<RectTransform>();
  return rt ? rt->rect().height : 0.f;
}

// Content shorter than the viewport gives 0, which also keeps the lower bound in Clamp from
// exceeding the upper one.
float ListView::MaxScroll() const { return std::max(0.f, _contentHeight - ViewportHeight()); }

float ListView::Clamp(float position) const { return std::clamp(position, 0.f, MaxScroll()); }

float ListView::CellOffset(int dataIndex) const {
  if (dataIndex < 0 || _offsets.empty()) return 0;
  return _offsets[std::min<size_t>(static_cast<size_t>(dataIndex), _offsets.size() - 1)];
}

void ListView::ReloadData(float scrollPositionFactor) {
  Initialize();
  _reloadPending = false;
  _tweening = false;
  _velocity = 0;
  // Views must be parked before _active is cleared, or they would stay visible and never return to
  // the pool.
  for (auto& [index, view] : _active)
    if (view) Park(view.Get());
  _active.clear();
  _sizes.clear();
  _offsets.clear();
  IListViewDataSource* src = DataSource();
  const int count = src ? std::max(0, src->GetNumberOfCells(*this)) : 0;
  // With paddingTop 10, spacing 5 and heights 100 and 50, the offsets are 10 and 115, and y ends
  // at 165.
  float y = paddingTop;
  for (int i = 0; i < count; ++i) {
    if (i > 0) y += spacing;
    _offsets.push_back(y);
    _sizes.push_back(std::max(0.f, src->GetCellViewSize(*this, i)));
    y += _sizes.back();
  }
  _contentHeight = y + paddingBottom;
  // MaxScroll() reads _contentHeight, so the height has to be set first.
  _scroll = Clamp(std::clamp(scrollPositionFactor, 0.f, 1.f) * MaxScroll());
  Refresh();
}

ListCellView* ListView::GetCellView(const ObjectTemplate& cellTemplate) {
  Initialize();
  if (!cellTemplate) {
    Log::Error("ListView '" + gameObject()->name + "': no cell template");
    return nullptr;
  }
  // Pools are kept per template, so a source that mixes several kinds of cell gets back the kind
  // it asked for.
  auto& pool = _parked[cellTemplate.Key()];
  while (!pool.empty()) {
    Ref<ListCellView> view = pool.back();
    pool.pop_back();
    if (!view) continue;
    view->gameObject()->SetActive(true);
    return view.Get();
  }
  GameObject* copy = cellTemplate.Instantiate(content.Get());
  if (!copy) return nullptr;
  auto* view = copy->GetComponent<ListCellView>();
  if (!view) {
    Log::Error("ListView '" + gameObject()->name + "': the cell template has no cell view");
    GameObject::Destroy(copy);
    return nullptr;
  }
  ++_created;
  view->_templateKey = cellTemplate.Key();
  copy->SetActive(true);
  return view;
}

void ListView::Park(ListCellView* view) {
  view->dataIndex = -1;
  view->cellIndex = -1;
  view->gameObject()->SetActive(false);
  _parked[view->_templateKey].push_back(Ref<ListCellView>(view));
}

void ListView::Refresh() {
  if (!content) return;
  auto* rt = gameObject()->GetComponent<RectTransform>();
  const Rect r = rt ? rt->rect() : Rect{};
  content->localPosition = {0, r.y + r.height + _scroll, 0};
  const float top = _scroll, bottom = _scroll + r.height;
  // Visible: cells that overlap [top, bottom).
  int first = static_cast<int>(std::upper_bound(_offsets.begin(), _offsets.end(), top) - _offsets.begin()) - 1;
  // The search gives -1 when the viewport starts within the top padding. The loop below skips a
  // cell that ends at or above the top edge, as when the edge lies in the gap after it.
  first = std::max(first, 0);
  while (first < NumberOfCells() && _offsets[first] + _sizes[first] <= top) ++first;
  // Starting one before first leaves the range empty when no cell overlaps, so every active view
  // is parked.
  int last = first - 1;
  while (last + 1 < NumberOfCells() && _offsets[last + 1] < bottom) ++last;

  // Parking comes before the requests below so that a view scrolled out here can be reused in the
  // same pass.
  for (auto it = _active.begin(); it != _active.end();) {
    if (!it->second) {
      it = _active.erase(it);
      continue;
    }
    if (it->first < first || it->first > last) {
      Park(it->second.Get());
      it = _active.erase(it);
    } else {
      ++it;
    }
  }
  IListViewDataSource* src = DataSource();
  if (!src) return;
  for (int i = first; i <= last; ++i) {
    // A view already shown is not requested again, so changed data behind it appears only after
    // ReloadData.
    if (_active.count(i)) continue;
    ListCellView* view = src->GetCellView(*this, i, i);
    if (!view) continue;
    view->dataIndex = i;
    view->cellIndex = i;
    GameObject* go = view->gameObject();
    if (go->parent() != content.Get()) go->SetParent(content.Get(), false);
    // Positions the cell's centre, with y negative below the content's top: offset 115 and height
    // 50 give -140.
    go->localPosition = {r.x + r.width / 2, -(_offsets[i] + _sizes[i] / 2), 0};
    if (auto* crt = go->GetComponent<RectTransform>()) {
      crt->anchorMin = crt->anchorMax = crt->pivot = {0.5f, 0.5f};
      crt->sizeDelta = {r.width, _sizes[i]};
    }
    _active[i].Reset(view);
  }
}

void ListView::SetScrollPosition(float position) {
  _scroll = Clamp(position);
  Refresh();
}

void ListView::JumpToDataIndex(int dataIndex, float scrollerOffset, float cellOffset, bool useSpacing, float tweenTime,
                               std::function<void()> done) {
  // Reloading now supplies current offsets and clears the flag; otherwise the next Update would
  // reload at 0 and undo the jump.
  if (_reloadPending) ReloadData(0);
  float target = 0;
  if (NumberOfCells() > 0) {
    const int i = std::clamp(dataIndex, 0, NumberOfCells() - 1);
    // Both offsets at 0.5 centre the cell: offset 1000, viewport 600 and height 100 give 1000 -
    // 300 + 50 = 750.
    target = _offsets[i] - scrollerOffset * ViewportHeight() + cellOffset * _sizes[i];
    if (useSpacing && i > 0) target -= spacing;
  }
  target = Clamp(target);
  _velocity = 0;
  if (tweenTime <= 0) {
    _tweening = false;
    SetScrollPosition(target);
    if (done) done();
    return;
  }
  _tweening = true;
  _tweenFrom = _scroll;
  _tweenTo = target;
  _tweenTime = tweenTime;
  _tweenElapsed = 0;
  _tweenDone = std::move(done);
}

// Converts pointer travel to list units: at a world scale of 0.5, 10 world units are 20 list
// units.
float ListView::ListUnitsPerWorldY() const {
  const float s = gameObject()->WorldScale().y;
  return s != 0 ? 1.f / s : 1.f;
}

void ListView::OnBeginDrag(const PointerEventData& e) {
  _dragging = true;
  _tweening = false;
  _velocity = 0;
  _lastPointerY = e.worldPosition.y;
}

void ListView::OnDragMove(const PointerEventData& e) {
  if (!_dragging) return;
  // A finger moving up pulls the content up: further down the list.
  const float delta = (e.worldPosition.y - _lastPointerY) * ListUnitsPerWorldY();
  _lastPointerY = e.worldPosition.y;
  // Speed is taken from the clamped position, so pulling against an end adds no speed.
  const float before = _scroll;
  SetScrollPosition(_scroll + delta);
  if (Time::deltaTime > 0) {
    // Smoothed, so one uneven frame does not decide the glide.
    const float speed = (_scroll - before) / Time::deltaTime;
    _velocity = _velocity == 0 ? speed : 0.5f * (_velocity + speed);
  }
}

void ListView::OnEndDrag(const PointerEventData&) {
  _dragging = false;
  if (!inertia) _velocity = 0;
}

void ListView::Update() {
  if (_reloadPending) ReloadData(0);
  if (_tweening) {
    _tweenElapsed += Time::deltaTime;
    const float t = std::min(1.f, _tweenElapsed / _tweenTime);
    SetScrollPosition(_tweenFrom + (_tweenTo - _tweenFrom) * t);
    if (t >= 1) {
      // State is cleared and the callback moved out before it runs, so it can start another tween
      // with its own callback.
      _tweening = false;
      auto done = std::move(_tweenDone);
      _tweenDone = {};
      if (done) done();
    }
    return;
  }
  if (_dragging || _velocity == 0) return;
  const float dt = Time::deltaTime;
  const float next = _scroll + _velocity * dt;
  SetScrollPosition(next);
  // Raising the rate to dt makes the decay independent of frame rate: at 0.135, a speed of 1000
  // falls to 135 after one second.
  _velocity *= std::pow(std::clamp(decelerationRate, 0.f, 1.f), dt);
  if (std::fabs(_velocity) < MIN_GLIDE_SPEED || _scroll != next) _velocity = 0;  // stopped, or hit an end
}

ListCellView* ListView::ActiveCellView(int dataIndex) const {
  auto it = _active.find(dataIndex);
  return it == _active.end() ? nullptr : it->second.Get();
}

std::vector<ListCellView*> ListView::ActiveCellViews() const {
  std::vector<ListCellView*> out;
  for (auto& [i, v] : _active)
    if (v) out.push_back(v.Get());
  return out;
}

}  // namespace df
