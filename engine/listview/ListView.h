#pragma once
// A vertical recycling list: a data source says how many cells there are, how tall each one is
// and which view shows a data index; only the cells inside the viewport exist as active views,
// and a view that scrolls out is parked and handed out again for the next index that scrolls in.
//
// The list's own RectTransform is the viewport (give it a RectMask to clip and a transparent
// raycast Image so drags between cells reach it). Cells live under `content`, top to bottom,
// `spacing` apart, after `paddingTop`. The scroll position is the distance in list units from
// the top of the content to the top of the viewport: 0 shows the first cell, MaxScroll() the end.
//
// Dragging moves the content with the finger; a press on a control inside the list that turns
// into a drag is handed over to the list (EventSystem). On release the list glides on with its
// last speed, losing `decelerationRate` of it per second, and always stays within its ends.
#include <functional>
#include <map>
#include <vector>

#include "engine/assets/Fields.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Selectable.h"

namespace df {

class ListView;

/// A view of one cell; derive the game's cell views from it.
class ListCellView : public Component {
 public:
  /// The data index the view shows now; -1 while parked.
  int dataIndex = -1;
  /// The cell index the data source was asked with.
  int cellIndex = -1;

 private:
  friend class ListView;
  const void* _templateKey = nullptr;
};

/// What a list asks of its data source.
class IListViewDataSource {
 public:
  virtual ~IListViewDataSource() = default;
  virtual int GetNumberOfCells(ListView& list) = 0;
  /// Height of one cell in list units.
  virtual float GetCellViewSize(ListView& list, int dataIndex) = 0;
  /// The view for a data index, normally list.GetCellView(template) filled with that index's data.
  virtual ListCellView* GetCellView(ListView& list, int dataIndex, int cellIndex) = 0;
};

class ListView : public Component, public IPointerHandler, public IDragHandler {
 public:
  /// Parent of the cell views; made on Initialize when not set.
  Ref<GameObject> content;
  /// Gap between two cells, list units.
  float spacing = 0;
  float paddingTop = 0;
  float paddingBottom = 0;
  /// Glide on after a drag.
  bool inertia = true;
  /// Share of the speed kept after one second of gliding.
  float decelerationRate = 0.135f;

  /// Makes the content node once; safe to call again.
  void Initialize();
  /// The source of cells: a component of the scene that implements IListViewDataSource.
  /// Setting it marks the list for a reload at its next update.
  void SetDataSource(Component* source);
  IListViewDataSource* DataSource() const;

  /// Parks every view, asks the source again for count and sizes, moves to the scroll position
  /// `scrollPositionFactor` × MaxScroll() (0: the top) and fills the viewport.
  void ReloadData(float scrollPositionFactor = 0);
  /// A parked view made from `cellTemplate`, or a new copy of it; active, under `content`.
  /// Null (logged) when the template is empty or its copy has no ListCellView.
  ListCellView* GetCellView(const ObjectTemplate& cellTemplate);

  /// Scrolls so that cell `dataIndex` is at the top of the viewport, moved down by
  /// scrollerOffset × viewport height and up by cellOffset × the cell's height; with useSpacing
  /// the gap above the cell stays in view. Takes tweenTime seconds (0: at once), then calls
  /// `done`. The result is kept within the list's ends.
  void JumpToDataIndex(int dataIndex, float scrollerOffset = 0, float cellOffset = 0, bool useSpacing = true,
                       float tweenTime = 0, std::function<void()> done = {});

  float ScrollPosition() const { return _scroll; }
  void SetScrollPosition(float position);
  float MaxScroll() const;
  float ViewportHeight() const;
  float ContentHeight() const { return _contentHeight; }
  int NumberOfCells() const { return static_cast<int>(_sizes.size()); }
  /// Distance from the top of the content to the top of a cell.
  float CellOffset(int dataIndex) const;
  /// The active view of a data index, or null when it is not in view.
  ListCellView* ActiveCellView(int dataIndex) const;
  /// Active views in data order.
  std::vector<ListCellView*> ActiveCellViews() const;
  /// Views made so far (active and parked).
  int CreatedCellViewCount() const { return _created; }
  /// Speed of the glide, list units per second.
  float Velocity() const { return _velocity; }
  bool IsDragging() const { return _dragging; }

  void OnBeginDrag(const PointerEventData& e) override;
  void OnDragMove(const PointerEventData& e) override;
  void OnEndDrag(const PointerEventData& e) override;

  void Awake() override;
  void Update() override;

  static void Describe(Fields<ListView>& f);

 private:
  void Refresh();
  void Park(ListCellView* view);
  float Clamp(float position) const;
  float ListUnitsPerWorldY() const;

  Ref<Component> _source;
  bool _reloadPending = false;
  std::vector<float> _sizes;
  std::vector<float> _offsets;
  float _contentHeight = 0;
  float _scroll = 0;
  std::map<int, Ref<ListCellView>> _active;
  std::map<const void*, std::vector<Ref<ListCellView>>> _parked;
  int _created = 0;

  bool _dragging = false;
  float _lastPointerY = 0;
  float _velocity = 0;

  bool _tweening = false;
  float _tweenFrom = 0, _tweenTo = 0, _tweenTime = 0, _tweenElapsed = 0;
  std::function<void()> _tweenDone;
};

}  // namespace df
