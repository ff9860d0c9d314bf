#pragma once

// The accordion: a vertical stack of panels, each a clickable header (disclosure triangle,
// optional icon, title) above a content view shown while the panel is open. A click on a header
// toggles its panel, by default with a short height animation; with reordering allowed a header
// dragged more than 10 units vertically moves its panel among the others, and the release reports
// the move. Lists nest: the nesting depth indents the headers. Index operations out of range do
// nothing (queries answer null, false or -1). Main thread only; nothing is reported.

#include "v_events/v_Event.h"
#include "v_gui/v_GUIView.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace v {

class GUILabel;
class GUIPanelList;
class GUIStandardIcon;

class GUIPanelHeader : public GUIView {
public:
    using Ptr = RefPtr<GUIPanelHeader>;

    GUIPanelHeader(GUIPanelList* list, const std::string& title);
    ~GUIPanelHeader() override;

    /// A pointer was pressed and released on the header without dragging it.
    Event<VoidEventArg> Clicked;

    void OnPointerDown(uint32_t id, int32_t button, float x, float y) override;
    void OnPointerMove(uint32_t id, int32_t button, float x, float y) override;
    void OnPointerUp(uint32_t id, int32_t button, float x, float y) override;

    void SetOpen(bool open);
    bool IsOpen() const;
    void SetTitle(const std::string& title);
    const std::string& GetTitle() const;
    void SetTitleColor(const ColorRGBA& colour);
    const ColorRGBA& GetTitleColor() const;
    /// The colour of all three icons; read back from the closed one.
    void SetIconColor(const ColorRGBA& colour);
    const ColorRGBA& GetIconColor() const;
    /// Shows the icon with that type, or hides it for 0.
    void SetIcon(int32_t type);
    bool IsDragging() const { return mDragging; }
    GUIStandardIcon* GetIcon() const { return mIcon; }
    GUILabel* GetLabel() const { return mLabel; }

private:
    friend class GUIPanelList;

    glm::vec2 mPressPosition{0.0f, 0.0f};
    bool mDragging = false;
    int32_t mPressIndex = -1;
    /// Empty once the list has died, for instance while the header is still pressed.
    GUIViewLink<GUIPanelList> mList;
    GUIPart<GUILabel> mLabel;
    GUIPart<GUIStandardIcon> mClosedIcon;
    GUIPart<GUIStandardIcon> mOpenIcon;
    GUIPart<GUIStandardIcon> mIcon;
};

class GUIPanelList : public GUIView {
public:
    using Ptr = RefPtr<GUIPanelList>;

    explicit GUIPanelList(uint32_t nestingDepth = 0);
    ~GUIPanelList() override;

    /// A header click toggled the panel at mLastToggled.
    Event<VoidEventArg> PanelToggled;
    /// A drag moved a panel from the first index to the second.
    Event<std::pair<int, int>> PanelMoved;

    /// Headers may be dragged to reorder the panels.
    void SetReorderable(bool on) { mReorderable = on; }
    bool IsReorderable() const { return mReorderable; }
    /// Header clicks animate the opening and closing.
    void SetAnimated(bool on) { mAnimated = on; }
    bool IsAnimated() const { return mAnimated; }
    /// The panel toggled by the last header click.
    std::size_t GetLastToggled() const { return mLastToggled; }

    /// Builds a panel of a header with the title and the content; open when the content is
    /// visible. An index past the end appends.
    virtual void InsertPanel(std::size_t index, const std::string& title, GUIView* content);
    virtual void RemovePanel(std::size_t index);
    virtual void RemoveAllPanels();
    /// Shows or hides the whole panel, header included.
    virtual void SetPanelVisible(std::size_t index, bool visible);
    /// An opening or closing of the panel still under way is ended first, so the last call decides.
    virtual void SetPanelOpen(std::size_t index, bool open, bool animate);
    virtual void SetPanelTitle(std::size_t index, const std::string& title);
    virtual void SetPanelIcon(std::size_t index, int32_t type);

    void AddPanel(const std::string& title, GUIView* content);
    void TogglePanel(std::size_t index, bool animate);
    /// Replaces the content; the panel's open state follows the new content's visibility.
    void SetPanelContent(std::size_t index, GUIView* content);
    GUIPanelHeader* GetPanelHeader(std::size_t index) const;
    GUIView* GetPanelContent(std::size_t index) const;
    GUIView* GetPanel(std::size_t index) const;
    bool IsPanelOpen(std::size_t index) const;
    std::size_t GetPanelCount() const;
    int IndexOfPanel(const GUIView* panel) const;
    int IndexOfPanelWithTitle(const std::string& title) const;
    int IndexOfPanelWithContentName(const std::string& name) const;
    uint32_t GetNestingDepth() const { return mNestingDepth; }
    GUIView* GetContainer() const { return mContainer; }

    /// One reorder step of the dragged panel for a pointer at y (GUI space): at most one swap.
    void DragPanel(GUIView* panel, float y);

private:
    bool OnHeaderClicked(void* sender, VoidEventArg& arg);
    void InvalidateAround();

    bool mReorderable = false;
    bool mAnimated = true;
    std::size_t mLastToggled = 0;
    uint32_t mNestingDepth;
    GUIPart<GUIView> mContainer;
};

} // namespace v
