#pragma once

// Layout strategies: each view owns one layout that arranges its visible children inside its
// frame. A layout only reads the children's frames, margins, sizing and alignment and writes
// positions and sizes through the view setters; it keeps a valid flag that every change of a
// setting, of the view or of a child clears, and runs again only when that flag is clear.
// Main thread only.

#include "v_base/v_GUISizing.h"
#include "v_base/v_RefCounted.h"

namespace v {

class GUIView;

/// The plain layout: children keep the frames they are given.
class GUILayout : public RefCounted {
public:
    using Ptr = RefPtr<GUILayout>;

    GUILayout() = default;
    ~GUILayout() override = default;
    GUILayout(const GUILayout&) = delete;
    GUILayout& operator=(const GUILayout&) = delete;

    /// Arranges the children of the view; the plain layout does nothing.
    virtual void Layout(GUIView& /*view*/) {}
    /// Rescales padding and spacing by new / old, each rounded to whole units, when the scale
    /// changes.
    virtual void SetScale(float scale);

    /// Runs Layout, marks the layout valid, then calls the view's OnLayout.
    void Update(GUIView& view);
    bool IsValid() const { return mValid; }
    void Invalidate() { mValid = false; }

    // Each setter stores and invalidates only when a component differs.
    void SetPadding(const GUIInsets& padding);
    void SetSpacing(float x, float y);
    void SetDefaultSizing(const GUISizing& sizing);
    void SetDefaultAlignment(const GUIAlign& alignment);

    const GUIInsets& GetPadding() const { return mPadding; }
    float GetSpacingX() const { return mSpacingX; }
    float GetSpacingY() const { return mSpacingY; }
    const GUISizing& GetDefaultSizing() const { return mDefaultSizing; }
    const GUIAlign& GetDefaultAlignment() const { return mDefaultAlignment; }
    float GetScale() const { return mScale; }

    /// The child's width or height mode, or the layout's default when its own is 0.
    int32_t WidthMode(const GUIView& child) const;
    int32_t HeightMode(const GUIView& child) const;
    int32_t AlignH(const GUIView& child) const;
    int32_t AlignV(const GUIView& child) const;
    /// Places a child across one axis: inner size, start padding, the child's mode and alignment.
    void PlaceHorizontally(GUIView& child, float inner, float start) const;
    void PlaceVertically(GUIView& child, float inner, float start) const;

private:
    bool mValid = false;
    GUIInsets mPadding;
    float mSpacingX = 0.0f;
    float mSpacingY = 0.0f;
    GUISizing mDefaultSizing;
    GUIAlign mDefaultAlignment{GUIAlign::START, GUIAlign::START};
    float mScale = 1.0f;
};

/// Every visible child in the same padded area, placed on both axes by its mode and alignment;
/// a fitting view takes the size of its largest child.
class GUILayoutStack : public GUILayout {
public:
    void Layout(GUIView& view) override;
};

/// A column: children top to bottom with the vertical spacing between them; fill children share
/// the height the others leave by their weights.
class GUILayoutVertical : public GUILayout {
public:
    void Layout(GUIView& view) override;
};

/// A row: the vertical layout with the axes exchanged.
class GUILayoutHorizontal : public GUILayout {
public:
    void Layout(GUIView& view) override;
};

/// Equal cells in a fixed number of columns and rows of a fixed height.
class GUILayoutGrid : public GUILayout {
public:
    /// Spacing 1 by 1; children without their own modes fill their cells.
    GUILayoutGrid();
    void Layout(GUIView& view) override;
    /// Also multiplies the row height by new / old, unrounded.
    void SetScale(float scale) override;

    /// A count of 0 is stored as 1.
    void SetColumns(uint64_t columns);
    void SetRowHeight(float height);
    uint64_t GetColumns() const { return mColumns; }
    float GetRowHeight() const { return mRowHeight; }

private:
    uint64_t mColumns = 3;
    float mRowHeight = 44.0f;
};

/// Wrapping rows: children left to right, a new row when the next one no longer fits. Children
/// are never resized and sit at the top of their row.
class GUILayoutRows : public GUILayout {
public:
    void Layout(GUIView& view) override;
};

} // namespace v
