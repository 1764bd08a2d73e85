#include "volume/alsa_mixer.h"

#include "volume/alsa_errors.h"

#include <alsa/asoundlib.h>
#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

namespace vistrelo::volume {

struct MixerCloser {
    void operator()(snd_mixer_t* mixer) const { snd_mixer_close(mixer); }
};
using MixerHandle = std::unique_ptr<snd_mixer_t, MixerCloser>;

// An open mixer with the element found in it. The element belongs to the mixer.
struct OpenElement {
    MixerHandle mixer;
    snd_mixer_elem_t* elem = nullptr;
    long minimum = 0;
    long maximum = 0;

    MixerControl control() const
    {
        return {true, static_cast<quint32>(static_cast<unsigned long>(maximum) - static_cast<unsigned long>(minimum)),
                minimum};
    }
};

namespace {

struct SelemIdFree {
    void operator()(snd_mixer_selem_id_t* id) const { snd_mixer_selem_id_free(id); }
};
using SelemId = std::unique_ptr<snd_mixer_selem_id_t, SelemIdFree>;

// An empty or reversed range, or one wider than a 32-bit level, is no usable control.
bool usableRange(const OpenElement& open)
{
    return open.maximum > open.minimum
           && static_cast<unsigned long>(open.maximum) - static_cast<unsigned long>(open.minimum)
                  <= std::numeric_limits<quint32>::max();
}

// Finds `element` with a playback volume and a usable range in the open device; false
// when there is none.
bool findElement(OpenElement& open, const std::string& element)
{
    snd_mixer_selem_id_t* rawId = nullptr;
    if (snd_mixer_selem_id_malloc(&rawId) < 0)
        return false;
    const SelemId id(rawId);
    snd_mixer_selem_id_set_index(rawId, 0);
    snd_mixer_selem_id_set_name(rawId, element.c_str());
    open.elem = snd_mixer_find_selem(open.mixer.get(), rawId);
    return open.elem && snd_mixer_selem_has_playback_volume(open.elem)
           && snd_mixer_selem_get_playback_volume_range(open.elem, &open.minimum, &open.maximum) >= 0
           && usableRange(open);
}

std::optional<OpenElement> openElement(const std::string& device, const std::string& element)
{
    snd_mixer_t* raw = nullptr;
    if (snd_mixer_open(&raw, 0) < 0)
        return std::nullopt;
    OpenElement open{MixerHandle(raw)};
    if (snd_mixer_attach(raw, device.c_str()) < 0 || snd_mixer_selem_register(raw, nullptr, nullptr) < 0
        || snd_mixer_load(raw) < 0 || !findElement(open, element))
        return std::nullopt;
    return open;
}

// Finds the element again in a device kept open: first takes in what changed since (the
// element list, values, ranges). False when the device fails or the element is gone.
bool findAgain(OpenElement& open, const std::string& element)
{
    return snd_mixer_handle_events(open.mixer.get()) >= 0 && findElement(open, element);
}

}  // namespace

quint32 levelOfRaw(long raw, qint64 rawMinimum)
{
    if (raw <= rawMinimum)
        return 0;
    // Both fit in 64 bits and raw > rawMinimum, so the difference is positive; it may
    // still exceed 32 bits when the mixer reports far past its range.
    const auto above = static_cast<quint64>(raw) - static_cast<quint64>(rawMinimum);
    return static_cast<quint32>(std::min<quint64>(above, std::numeric_limits<quint32>::max()));
}

AlsaMixer::AlsaMixer(std::string device, std::string element)
    : device_(std::move(device)), element_(std::move(element))
{
}

AlsaMixer::~AlsaMixer() = default;

void AlsaMixer::silenceErrorsOnThisThread()
{
    vistrelo_discard_alsa_errors_on_this_thread();
}

bool AlsaMixer::findControl(MixerControl& ctl)
{
    if (opened_ && (++lookupsOnConnection_ >= kLookupsPerConnection || !findAgain(*opened_, element_)))
        opened_.reset();
    if (!opened_) {
        auto open = openElement(device_, element_);
        if (!open)
            return false;
        opened_ = std::make_unique<OpenElement>(std::move(*open));
        lookupsOnConnection_ = 0;
    }
    ctl = opened_->control();
    return true;
}

std::optional<quint32> AlsaMixer::readLevel(const MixerControl& ctl)
{
    const OpenElement* open = opened_.get();
    if (!open || open->control() != ctl)
        return std::nullopt;
    // The loudest channel stands for the control, as sound servers show it.
    std::optional<long> loudest;
    for (int c = 0; c <= SND_MIXER_SCHN_LAST; ++c) {
        const auto channel = static_cast<snd_mixer_selem_channel_id_t>(c);
        long value = 0;
        if (!snd_mixer_selem_has_playback_channel(open->elem, channel)
            || snd_mixer_selem_get_playback_volume(open->elem, channel, &value) < 0)
            continue;
        loudest = std::max(loudest.value_or(value), value);
    }
    if (!loudest)
        return std::nullopt;
    return levelOfRaw(*loudest, ctl.rawMinimum);
}

void AlsaMixer::lookUpAtTheSourceNext()
{
    opened_.reset();
}

bool AlsaMixer::writeLevel(quint32 level, const MixerControl& ctl)
{
    const OpenElement* open = opened_.get();
    if (!open || open->control() != ctl || level > ctl.lMaximum)
        return false;
    if (snd_mixer_selem_set_playback_volume_all(open->elem, open->minimum + static_cast<long>(level)) >= 0)
        return true;
    // A device that refuses is opened afresh by the next lookup.
    opened_.reset();
    return false;
}

}  // namespace vistrelo::volume
