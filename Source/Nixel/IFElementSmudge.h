// The smudge tool's one element: the list of recorded drag segments and the smudged picture
// they made of the input. Each segment is played as a run of steps one unit apart; a step
// lays a soft round copy of what lies under the brush one unit further along. Because the
// element keeps the segments, a new input is smudged again from scratch, and each segment is
// undone on its own: removals (an undo of many segments) are answered by one replay on the
// next pass of the event loop; an insertion first plays what is still pending.
//
// The steps run as a pixel loop over the part of the picture a segment reaches, read from the
// accumulator's memory once and written back once per segment. Pixels are stored as 8-bit
// premultiplied ARGB after every step, as the picture is kept.
//
// Main thread only.
#pragma once

#include "Nixel/IFElement.h"
#include "Nixel/IFSmudgeDataElement.h"

#include <memory>
#include <vector>

class ImageAccumulator;

class IFElementSmudge : public IFElement
{
    Q_OBJECT
public:
    static const QString kDataKey;   // "data"

    explicit IFElementSmudge(IFTool* tool = nullptr);
    explicit IFElementSmudge(Coder& coder);
    ~IFElementSmudge() override;

    // The same picture again, or none, changes nothing; another is smudged again from scratch.
    void setInputImage(const FilterImage& image) override;
    // The input while disabled, else the smudged picture.
    FilterImage outputImage() const override;

    // The segments, in order (the to-many key "data").
    qsizetype countOfData() const { return qsizetype(_data.size()); }
    std::shared_ptr<IFSmudgeDataElement> objectInDataAtIndex(qsizetype index) const;
    // Undoable; plays a pending replay first, then paints the segment at once.
    void insertObjectInDataAtIndex(const std::shared_ptr<IFSmudgeDataElement>& segment, qsizetype index);
    // Undoable; the picture is replayed on the next pass of the event loop, once for all the
    // removals until then.
    void removeObjectFromDataAtIndex(qsizetype index);

    // Records a segment with the tool's size over the zoom and the tool's strength, and
    // appends it.
    void paintFrom(Point from, float fromPressure, Point to, float toPressure);
    // Plays every segment again over the input.
    void reapply();
    bool changesPending() const { return _changesPending; }
    // How many replays have run (tests).
    int reapplyCount() const { return _reapplyCount; }
    // The smudged picture's memory.
    std::shared_ptr<ImageAccumulator> result() const { return _result; }

    // How many steps a segment from one point to another makes: the distance between the
    // rounded points, rounded up (0 when they coincide).
    static int stepCount(Point from, Point to);

    void clean() override;
    void encodeWithCoder(Coder& coder) const override;

private:
    void _paintWithData(const IFSmudgeDataElement& segment, bool display);
    void _scheduleReapply();

    std::shared_ptr<ImageAccumulator> _result;
    std::vector<std::shared_ptr<IFSmudgeDataElement>> _data;
    bool _changesPending = false;
    int _reapplyCount = 0;
};
