// The play and stop buttons and the end of playback.

#include "control/nv_active_form.h"
#include "document/errors.h"
#include "layout/tie_ins.h"

namespace nv::control {

namespace {

// Port -1 is the default MIDI output: the built-in synthesizer.
constexpr std::int32_t DefaultMidiOutput = -1;

} // namespace

void TNV_ActiveFormX::AfterLoadPlayback()
{
    m_port.SetPortId(DefaultMidiOutput);
    m_player->MidiOutputPort = &m_port;
    m_player->noteData = &NoteData1();
    for (std::int32_t t = 0; t < NoteData1().TrackCount(); ++t)
        MarkTieIns(*NoteData1().Track(t));
    m_port.SetActive(true);
}

void TNV_ActiveFormX::SpeedButton5Click()
{
    auto& player = *m_player;
    PreparePlayback();
    player.SetPlayPos(0);
    player.CURRENT_JUL = 0;
    try {
        player.SetPlay(true);
    } catch (NvError const& error) {
        // The player stays stopped, and so do the buttons.
        m_form.PutDown("SpeedButton6");
        m_host.FormChanged();
        m_host.ShowMessage(error.what(), [] {});
    }
}

void TNV_ActiveFormX::SpeedButton6Click()
{
    m_player->SetPlay(false);
    m_port.Silence();
    EndMark();
}

void TNV_ActiveFormX::NotePlayer1Stop()
{
    if (!m_form["SpeedButton6"].down) {
        m_form.PutDown("SpeedButton6");
        m_host.FormChanged();
        SpeedButton6Click();
    }
}

} // namespace nv::control
