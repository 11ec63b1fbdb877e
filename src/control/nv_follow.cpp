// Following the play position, click to play, the speed, the loop, mute and solo. None of them
// changes the view document: they live in the viewer and the player only.

#include "control/nv_active_form.h"
#include "layout/page_layout.h"
#include "playback/performance.h"
#include "playback/play_map.h"

#include <algorithm>
#include <cstdlib>

namespace nv::control {

namespace {

// The column is drawn with the exclusive-or pen in full blue: it turns the white page yellow, as
// a highlighter does, and black notes blue. Only a channel of 0 or 255 comes back exactly when
// drawn twice both by a true exclusive-or and by the "difference" that a browser canvas blends
// with, so this is the one kind of colour that leaves the page as it was on every canvas.
constexpr Color MarkXorColor = MakeColor(0x00, 0x00, 0xFF);
// How far above a line the view stops when it scrolls to it.
constexpr std::int32_t LineScrollMargin = 8;

void XorColumn(Canvas& canvas, Rect const& column)
{
    canvas.SetPen({ MarkXorColor, 1, PenStyle::Clear, PenMode::Xor });
    canvas.SetBrush({ MarkXorColor, BrushStyle::Solid });
    canvas.Rectangle(column);
}

} // namespace

void TNV_ActiveFormX::ConnectFollowing()
{
    // The timer thread only leaves the newest position in the slot and asks for one task; the
    // viewer's thread takes whatever is newest when the task runs, so a slow thread skips kans
    // instead of falling behind.
    std::weak_ptr<bool> alive = m_alive;
    m_player->OnPlayPosition
        = [this, alive, pending = m_pending](playback::TNotePlayer&, playback::TPlayPosition const& position) {
              bool ask = false;
              {
                  std::lock_guard lock(pending->mutex);
                  ask = !pending->position;
                  pending->position = position;
              }
              if (!ask)
                  return;
              m_host.Post([this, alive, pending] {
                  if (!alive.lock())
                      return;
                  std::optional<playback::TPlayPosition> newest;
                  {
                      std::lock_guard lock(pending->mutex);
                      newest.swap(pending->position);
                  }
                  if (newest)
                      FollowPosition(*newest);
              });
          };
}

void TNV_ActiveFormX::ResetPlaybackChoices()
{
    m_mute_choice.clear();
    m_solo.clear();
    m_player->ClearLoop();
    m_event_measures.clear();
}

// Before every start: the stored playback switches, position 0, no repeat passes, jumps or ties
// remembered from the last time; then the reader's mute and solo choices on top.
void TNV_ActiveFormX::PreparePlayback()
{
    TNoteData& document = NoteData1();
    playback::PrepareForPlayback(document, m_player->PlayState());
    m_event_measures.assign(static_cast<std::size_t>(document.TrackCount()), {});
    for (std::int32_t t = 0; t < document.TrackCount(); ++t) {
        // A track the reader let sound although its stored switch is off is walked too.
        if (TrackSounds(t))
            document.Track(t)->PlayNow = 1;
        m_event_measures[static_cast<std::size_t>(t)] = playback::EventMeasures(*document.Track(t));
    }
    PushMutedTracks();
    EndMark();
    std::lock_guard lock(m_pending->mutex);
    m_pending->position.reset();
}

void TNV_ActiveFormX::PushMutedTracks()
{
    std::vector<bool> muted(static_cast<std::size_t>(NoteData1().TrackCount()));
    for (std::size_t t = 0; t < muted.size(); ++t)
        muted[t] = !TrackSounds(static_cast<std::int32_t>(t));
    m_player->SetMutedTracks(std::move(muted));
}

// ---- Following ----

void TNV_ActiveFormX::SetFollowPlayback(bool on)
{
    if (m_follow == on)
        return;
    if (!on)
        ShowMark(std::nullopt, nullptr);
    m_follow = on;
    if (on && m_mark)
        ShowMark(m_mark->column, nullptr);
}

std::int32_t TNV_ActiveFormX::MeasureOfEvent(std::int32_t track, std::int32_t index) const
{
    if (track < 0 || static_cast<std::size_t>(track) >= m_event_measures.size())
        return 0;
    auto const& measures = m_event_measures[static_cast<std::size_t>(track)];
    if (index < 0 || static_cast<std::size_t>(index) >= measures.size())
        return 0;
    return measures[static_cast<std::size_t>(index)];
}

std::int32_t TNV_ActiveFormX::LineOfMeasure(std::int32_t measure) const
{
    auto const& lines = CurNoteData->Pages.lines;
    for (std::int32_t i = 0; i < lines.Count(); ++i) {
        auto const& line = lines.Item(i);
        if (measure >= line.firstMeasure
            && std::int64_t { measure } < std::int64_t { line.firstMeasure } + line.measureCount)
            return i;
    }
    return -1;
}

std::optional<Rect> TNV_ActiveFormX::ColumnOf(std::int32_t track, std::int32_t index, std::int32_t line) const
{
    if (m_columns_page != CurPage || !CurNoteData || track < 0 || track >= CurNoteData->TrackCount())
        return std::nullopt;
    TNoteTrack const& source = *CurNoteData->Track(track);
    if (index < 0 || index >= source.EventCount())
        return std::nullopt;
    std::int32_t const id = source.Event(index)->EventId;
    for (auto const& column : m_columns) {
        if (column.line == line && column.track == track && column.eventId == id)
            return column.box;
    }
    return std::nullopt;
}

void TNV_ActiveFormX::ScrollToLine(std::int32_t line)
{
    auto const& shown = Layout().lines.Item(line);
    auto const& paint_box = m_form["PaintBox_PrintPaper"];
    std::int32_t const top = paint_box.top + shown.top;
    std::int32_t const bottom = paint_box.top + shown.bottom;
    if (top >= ScrollTop && (m_viewport_height <= 0 || bottom <= ScrollTop + m_viewport_height))
        return;
    ScrollTop = top - LineScrollMargin;
    ClampScroll();
    m_host.FormChanged();
}

// A new line turns the page and scrolls to it; within a line the view stays where the reader
// put it, so a reader who paged away is brought back only when the next line starts.
void TNV_ActiveFormX::FollowPosition(playback::TPlayPosition const& position)
{
    if (!CurNoteData || !m_player->Play())
        return;
    PlayMark mark;
    mark.track = position.track;
    mark.index = position.index;
    mark.kan = position.kan;
    mark.time = position.time;
    mark.dueMs = position.dueMs;
    mark.measure = MeasureOfEvent(position.track, position.index);
    mark.line = LineOfMeasure(mark.measure);
    if (mark.line >= 0)
        mark.page = Layout().lines.Item(mark.line).page + 1;
    bool const new_line = !m_mark || m_mark->line != mark.line;
    if (m_follow && new_line && mark.line >= 0) {
        if (mark.page != CurPage) {
            SetCurrentPage(mark.page);
            Redraw();
        }
        ScrollToLine(mark.line);
    }
    if (mark.page == CurPage)
        mark.column = ColumnOf(mark.track, mark.index, mark.line);
    m_mark = mark;
    ShowMark(mark.column, nullptr);
    m_host.PlayPositionChanged(*m_mark);
}

// Shows column (or nothing) as the mark: in the host's own layer, drawn into a page just painted,
// or over the shown page with the exclusive-or pen, taking the column drawn before away.
void TNV_ActiveFormX::ShowMark(std::optional<Rect> column, Canvas* painted)
{
    if (!m_follow)
        column.reset();
    if (m_host.ShowPlayMark(column)) {
        m_mark_drawn.reset();
        return;
    }
    if (painted) {
        if (column)
            XorColumn(*painted, *column);
        m_mark_drawn = column;
        return;
    }
    if (m_mark_drawn == column)
        return;
    Canvas& overlay = m_host.PaintBoxOverlay();
    Pen const pen = overlay.GetPen();
    Brush const brush = overlay.GetBrush();
    if (m_mark_drawn)
        XorColumn(overlay, *m_mark_drawn);
    if (column)
        XorColumn(overlay, *column);
    overlay.SetPen(pen);
    overlay.SetBrush(brush);
    m_mark_drawn = column;
}

void TNV_ActiveFormX::EndMark()
{
    if (m_mark || m_mark_drawn)
        ShowMark(std::nullopt, nullptr);
    m_mark.reset();
}

// ---- Click to play ----

std::int32_t TNV_ActiveFormX::MeasureAt(std::int32_t x, std::int32_t y) const
{
    if (!CurNoteData)
        return 0;
    auto const& lines = CurNoteData->Pages.lines;
    for (std::int32_t i = 0; i < lines.Count(); ++i) {
        auto const& line = lines.Item(i);
        if (line.page != CurPage - 1 || y < line.top || y > line.bottom || x < line.left || x > line.right)
            continue;
        // The rightmost drawn kan that starts at or before x, among the events of the score
        // (the clef and signatures that open a line are the line's own and are not found).
        std::vector<KanColumn const*> candidates;
        if (m_columns_page == CurPage) {
            for (auto const& column : m_columns) {
                if (column.line == i && column.box.left <= x && column.track >= 0
                    && column.track < CurNoteData->TrackCount())
                    candidates.push_back(&column);
            }
        }
        std::stable_sort(candidates.begin(), candidates.end(),
            [](KanColumn const* a, KanColumn const* b) { return a->box.left > b->box.left; });
        std::int32_t measure = 0;
        for (KanColumn const* column : candidates) {
            TNoteTrack const& track = *CurNoteData->Track(column->track);
            std::int32_t found = -1;
            for (std::int32_t e = 0; e < track.EventCount() && found < 0; ++e) {
                if (track.Event(e)->EventId == column->eventId)
                    found = e;
            }
            if (found >= 0) {
                measure = playback::EventMeasures(track)[static_cast<std::size_t>(found)];
                break;
            }
        }
        if (measure > 0)
            return std::clamp(measure, line.firstMeasure, line.firstMeasure + std::max(0, line.measureCount - 1));
        // Before the page was painted: the measures share the line's width evenly.
        std::int64_t const width = std::max(1, line.right - line.left);
        return line.firstMeasure
            + static_cast<std::int32_t>(
                (std::int64_t { x } - line.left) * std::max(1, line.measureCount) / (width + 1));
    }
    return 0;
}

void TNV_ActiveFormX::PlayFromMeasure(std::int32_t measure)
{
    if (!CurNoteData || measure < 1)
        return;
    if (m_player->Play() || m_player->Paused())
        SpeedButton6Click();
    m_player->StartMeasure = measure;
    m_form.PutDown("SpeedButton5");
    m_host.FormChanged();
    SpeedButton5Click();
    m_player->StartMeasure = 0;
}

// ---- Speed and loop ----

void TNV_ActiveFormX::SetSpeedPercent(std::int32_t percent)
{
    m_player->SetSpeedPercent(percent);
}

std::int32_t TNV_ActiveFormX::SpeedPercent() const
{
    return m_player->SpeedPercent();
}

std::int32_t TNV_ActiveFormX::MeasureCount() const
{
    return CurNoteData ? ScoreMeasureCount(*CurNoteData) : 0;
}

bool TNV_ActiveFormX::SetLoop(std::int32_t first, std::int32_t last)
{
    if (first < 1 || last < first || last > MeasureCount()) {
        m_player->ClearLoop();
        return false;
    }
    return m_player->SetLoop(first, last);
}

void TNV_ActiveFormX::ClearLoop()
{
    m_player->ClearLoop();
}

std::optional<std::pair<std::int32_t, std::int32_t>> TNV_ActiveFormX::LoopMeasures() const
{
    return m_player->LoopMeasures();
}

// ---- Mute and solo ----

void TNV_ActiveFormX::SetTrackMuted(std::int32_t track, bool muted)
{
    if (track < 0 || track >= NoteData1().TrackCount())
        return;
    m_mute_choice[track] = muted;
    PushMutedTracks();
}

bool TNV_ActiveFormX::TrackMuted(std::int32_t track) const
{
    if (auto const chosen = m_mute_choice.find(track); chosen != m_mute_choice.end())
        return chosen->second;
    TNoteTrack const* t = m_session.View().Track(track);
    return !t || t->PlayEnabled == 0;
}

void TNV_ActiveFormX::SetTrackSolo(std::int32_t track, bool solo)
{
    if (track < 0 || track >= NoteData1().TrackCount())
        return;
    if (solo)
        m_solo.insert(track);
    else
        m_solo.erase(track);
    PushMutedTracks();
}

bool TNV_ActiveFormX::TrackSolo(std::int32_t track) const
{
    return m_solo.contains(track);
}

bool TNV_ActiveFormX::TrackSounds(std::int32_t track) const
{
    return !TrackMuted(track) && (m_solo.empty() || m_solo.contains(track));
}

} // namespace nv::control
