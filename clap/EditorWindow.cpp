#include "clap/EditorWindow.h"

namespace tarvo::clap
{
/** The top-level component given to the host's window: the editor is its only child, so the
    editor's own scale (a transform) shows as the holder's size. */
class EditorWindow::Holder : public juce::Component
{
public:
    Holder (juce::AudioProcessor& processorToUse, std::function<void (uint32_t, uint32_t)> onResizedFn)
        : processor (processorToUse), onResized (std::move (onResizedFn))
    {
        setOpaque (true);
        editor.reset (processor.createEditorIfNeeded());
        if (editor == nullptr)
            return;

        addAndMakeVisible (*editor);
        editor->setTopLeftPosition (0, 0);
        fitToEditor();
    }

    ~Holder() override
    {
        if (editor != nullptr)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }
    }

    bool hasEditor() const noexcept { return editor != nullptr; }

    void setHostScale (double scale)
    {
        hostScale = scale;
        applyHostScale();
    }

    /** The editor takes the host's scale as JUCE's VST3 wrapper gives it a host's content scale:
        as its scale factor. The peer's own platform scale is taken out, so that the host's
        figure is the whole of it. */
    void applyHostScale()
    {
        if (editor == nullptr || hostScale <= 0.0)
            return;
        const auto platform = physicalScale();
        editor->setScaleFactor ((float) (hostScale / (platform > 0.0 ? platform : 1.0)));
    }

    void physicalSize (uint32_t& width, uint32_t& height) const
    {
        const auto scale = physicalScale();
        width = (uint32_t) juce::jmax (1, juce::roundToInt (getWidth() * scale));
        height = (uint32_t) juce::jmax (1, juce::roundToInt (getHeight() * scale));
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
    }

    void childBoundsChanged (juce::Component*) override
    {
        // Before it is embedded the host asks for the size itself.
        if (! fitToEditor() || ! isOnDesktop() || onResized == nullptr)
            return;

        uint32_t width = 0, height = 0;
        physicalSize (width, height);
        onResized (width, height);
    }

private:
    /** Physical pixels per component pixel: the platform's display scale. */
    double physicalScale() const
    {
        if (auto* peer = getPeer())
            return peer->getPlatformScaleFactor() * juce::Desktop::getInstance().getGlobalScaleFactor();
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            return display->scale;
        return 1.0;
    }

    /** Sizes the holder to the editor's transformed bounds; true when that changed the size. */
    bool fitToEditor()
    {
        const auto area = getLocalArea (editor.get(), editor->getLocalBounds());
        if (area.getWidth() == getWidth() && area.getHeight() == getHeight())
            return false;
        setSize (area.getWidth(), area.getHeight());
        return true;
    }

    juce::AudioProcessor& processor;
    std::function<void (uint32_t, uint32_t)> onResized;
    double hostScale = 0.0; // none given
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

EditorWindow::EditorWindow (juce::AudioProcessor& processor, std::function<void (uint32_t, uint32_t)> onResized)
    : holder (std::make_unique<Holder> (processor, std::move (onResized)))
{
}

EditorWindow::~EditorWindow()
{
    if (holder->isOnDesktop())
        holder->removeFromDesktop();

    holder.reset();
}

bool EditorWindow::isValid() const noexcept
{
    return holder->hasEditor();
}

void EditorWindow::getSize (uint32_t& width, uint32_t& height) const
{
    holder->physicalSize (width, height);
}

bool EditorWindow::attachTo (void* nativeParent)
{
    if (nativeParent == nullptr || ! isValid())
        return false;

    holder->addToDesktop (0, nativeParent);
    if (holder->getPeer() == nullptr)
        return false;

    // The peer may have a platform scale of its own, which the host's scale stands in for.
    holder->applyHostScale();
    return true;
}

void EditorWindow::setHostScale (double scale)
{
    holder->setHostScale (scale);
}

void EditorWindow::leaveHostWindow()
{
    holder->setVisible (false);
    if (holder->isOnDesktop())
        holder->removeFromDesktop();
}

bool EditorWindow::setVisible (bool shouldBeVisible)
{
    if (! holder->isOnDesktop())
        return false;

    holder->setVisible (shouldBeVisible);
    return true;
}
} // namespace tarvo::clap
