#include "Platform/Imaging/PointKernelNode.h"

#include <cstring>

namespace {
// Longer runs are split; each part still runs as one pass.
constexpr std::size_t kMaxFusedRun = 64;
}

PointKernelNode::PointKernelNode(std::shared_ptr<const PointKernel> kernel, std::vector<Ref> inputs)
    : ImageNode(std::move(inputs)), _kernel(std::move(kernel))
{
    std::vector<Rect> extents;
    for (const Ref& input : this->inputs())
        extents.push_back(input->extent());
    setExtent(_kernel->extent(extents));
}

void PointKernelNode::renderInside(const PixelBuffer& out) const
{
    // The run of point kernels ending here, last one first, and the node it starts from.
    std::vector<const PointKernelNode*> run;
    const ImageNode* base = this;
    while (run.size() < kMaxFusedRun) {
        const PointKernelNode* node = base->asPointKernelNode();
        if (!node)
            break;
        run.push_back(node);
        base = node->inputs().front().get();
    }
    base->render(out);

    // Further inputs, rendered over the same pixels; kept for the whole pass.
    struct Step
    {
        const PointKernelNode* node;
        std::vector<std::unique_ptr<ScratchBuffer>> extras;
        std::vector<const float*> rows;
        bool limited;  // its extent does not cover the whole buffer
    };
    std::vector<Step> steps;
    steps.reserve(run.size());
    for (auto it = run.rbegin(); it != run.rend(); ++it) {
        Step step{*it, {}, {}, !(*it)->pixelExtent().contains(out.rect)};
        const auto& nodeInputs = (*it)->inputs();
        for (std::size_t k = 1; k < nodeInputs.size(); ++k) {
            step.extras.push_back(std::make_unique<ScratchBuffer>(out.rect));
            nodeInputs[k]->render(step.extras.back()->buffer());
        }
        step.rows.resize(step.extras.size());
        steps.push_back(std::move(step));
    }

    for (int y = out.rect.y; y < out.rect.maxY(); ++y) {
        float* row = out.row(y);
        for (Step& step : steps) {
            for (std::size_t k = 0; k < step.extras.size(); ++k)
                step.rows[k] = step.extras[k]->buffer().row(y);
            step.node->kernel().apply(row, out.rect.w, out.rect.x, y, step.rows.data());
            if (!step.limited)
                continue;
            // Keep every step transparent outside its own extent.
            const PixelRect& e = step.node->pixelExtent();
            if (y < e.y || y >= e.maxY() || e.isEmpty()) {
                std::memset(row, 0, std::size_t(out.rect.w) * 4 * sizeof(float));
                continue;
            }
            const int x0 = std::max(e.x, out.rect.x);
            const int x1 = std::min(e.maxX(), out.rect.maxX());
            if (x1 <= x0) {
                std::memset(row, 0, std::size_t(out.rect.w) * 4 * sizeof(float));
                continue;
            }
            std::memset(row, 0, std::size_t(x0 - out.rect.x) * 4 * sizeof(float));
            std::memset(row + std::ptrdiff_t(x1 - out.rect.x) * 4, 0,
                        std::size_t(out.rect.maxX() - x1) * 4 * sizeof(float));
        }
    }
}
