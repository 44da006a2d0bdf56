/*
 * Checks how a clip turns note text into timed notes and how those notes sound. The helpers build
 * parts and call compose(), which fills notes() and length or returns a description of the
 * problem; sample() then gives the signal at a time in seconds. Pitch is measured by counting sign
 * changes, loudness by scanning for peaks. The last test takes the route through the data library,
 * where loading a record also composes it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "data/BadDataFolder.h"
#include "platform/audio/AudioClip.h"

namespace tb {
namespace {

// Volume 1 leaves the parts' own volumes as the only scaling. A compose() that fails is reported
// with EXPECT, because ASSERT cannot be used in a function that returns a value.
AudioClip composed(float tempo, std::vector<ClipPart> parts) {
    AudioClip c;
    c.tempo = tempo;
    c.volume = 1;
    c.parts = std::move(parts);
    EXPECT_EQ(c.compose(), "");
    return c;
}

// With decay 0 a note holds its level between its rise and its release. Attack and offset keep
// their defaults unless a test sets them.
ClipPart part(std::string notes, Waveform wave = Waveform::Sine, float step = 1) {
    ClipPart p;
    p.notes = std::move(notes);
    p.wave = wave;
    p.step = step;
    p.decay = 0;
    p.volume = 0.5f;
    return p;
}

// Sign changes per second of the clip between two times: twice the frequency of a pure tone.
double crossingsPerSecond(const AudioClip& c, double from, double to) {
    // The step must be much shorter than half a period. At 880 Hz, the highest tone measured here,
    // about 25 samples lie between two sign changes.
    const double dt = 1.0 / 44100;
    int crossings = 0;
    float prev = c.sample(from);
    for (double t = from + dt; t < to; t += dt) {
        float s = c.sample(t);
        // Zero counts as not positive, so silence adds nothing and a sample landing exactly on
        // zero between plus and minus is counted once.
        if ((s > 0) != (prev > 0)) ++crossings;
        prev = s;
    }
    return crossings / (to - from);
}

TEST(AudioClipCompose, NoteNamesChordsRestsAndHoldsBecomeTimedNotes) {
    // 120 beats per minute: half a second per one-beat step.
    AudioClip c = composed(120, {part("A4 | C4+E4+G4 . F#3 - - Bb2")});
    struct Expected {
        float start, duration, frequency;
    };
    // The bar line takes no time. The steps start at 0 (A4), 0.5 (chord), 1.0 (rest) and 1.5
    // (F#3); two holds stretch F#3 to 1.5 s, so Bb2 starts at 3.0. Chord notes share one start and
    // keep their written order.
    const Expected want[] = {{0, 0.5f, 440},        {0.5f, 0.5f, 261.63f}, {0.5f, 0.5f, 329.63f},
                             {0.5f, 0.5f, 392.00f}, {1.5f, 1.5f, 185.00f}, {3.0f, 0.5f, 116.54f}};
    // Must stop the test on a mismatch, since the loop indexes both lists.
    ASSERT_EQ(c.notes().size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(c.notes()[i].start, want[i].start);
        EXPECT_FLOAT_EQ(c.notes()[i].duration, want[i].duration);
        EXPECT_NEAR(c.notes()[i].frequency, want[i].frequency, 0.01f);
    }
    // The clip ends when the last note has faded out, a moment after its step.
    EXPECT_GT(c.length, 3.5f);
    EXPECT_LT(c.length, 3.6f);
}

TEST(AudioClipCompose, PartsKeepTheirOwnStepAndOffsetAndTheLongestSetsTheLength) {
    // At 60 beats per minute a step of 0.5 lasts half a second, so with the offset the hits fall
    // at 0.25, 0.75, 1.25 and 1.75 s.
    ClipPart hats = part("x x x x", Waveform::Noise, 0.5f);
    hats.offset = 0.25f;
    AudioClip c = composed(60, {part("C4 - - - - - - -"), hats});
    ASSERT_EQ(c.notes().size(), 5u);
    // Notes are listed part by part, not by time: index 0 is the held C4, 1 to 4 are the hats. The
    // hats are over by 2.25 s, so the length comes from C4 and its seven holds.
    EXPECT_FLOAT_EQ(c.notes()[0].start, 0);
    EXPECT_FLOAT_EQ(c.notes()[0].duration, 8);
    EXPECT_FLOAT_EQ(c.notes()[1].start, 0.25f);
    EXPECT_FLOAT_EQ(c.notes()[4].start, 1.75f);
    EXPECT_EQ(c.notes()[4].frequency, 0);
    EXPECT_GT(c.length, 8);
    EXPECT_LT(c.length, 8.1f);
}

TEST(AudioClipCompose, BadNoteTextNamesThePartAndTheTokenAndLeavesNoNotes) {
    struct Case {
        const char* notes;
        float step;
        const char* mentions;
    };
    // A plus with nothing after it yields an empty token, and the octave is a single digit. A hold
    // needs a sounding note before it, so it fails both at the start and after a rest.
    for (Case c : {Case{"C4 H4", 1, "\"H4\""}, Case{"C", 1, "\"C\""}, Case{"C#", 1, "\"C#\""},
                   Case{"C4+", 1, "\"\""}, Case{"C10", 1, "\"C10\""}, Case{"- C4", 1, "holds nothing"},
                   Case{". - C4", 1, "holds nothing"}, Case{"C4", 0, "step"}}) {
        SCOPED_TRACE(c.notes);
        AudioClip clip;
        // The valid part 0 must not leave its E4 behind when part 1 fails. Parts are counted from
        // zero in the message.
        clip.parts = {part("E4"), part(c.notes, Waveform::Sine, c.step)};
        std::string problem = clip.compose();
        EXPECT_NE(problem.find("part 1"), std::string::npos) << problem;
        EXPECT_NE(problem.find(c.mentions), std::string::npos) << problem;
        EXPECT_TRUE(clip.notes().empty());
    }
}

TEST(AudioClipSample, EachNoteSoundsAtItsPitchAndARestIsSilent) {
    AudioClip c = composed(120, {part("A4 . A5")});
    // The window keeps clear of the note's rise and release. 440 Hz crosses zero 880 times a
    // second.
    EXPECT_NEAR(crossingsPerSecond(c, 0.05, 0.45), 880, 10);
    float loudest = 0;
    // Starts at 0.6 rather than 0.5 because the release of A4 runs on a little past its step.
    for (double t = 0.6; t < 0.95; t += 0.001) loudest = std::max(loudest, std::abs(c.sample(t)));
    EXPECT_EQ(loudest, 0.f) << "the rest";
    EXPECT_NEAR(crossingsPerSecond(c, 1.05, 1.45), 1760, 10);
    EXPECT_EQ(c.sample(c.length + 0.01), 0.f);
}

TEST(AudioClipSample, AChordIsTheSumOfItsNotesAndTheClipVolumeScalesIt) {
    AudioClip chord = composed(120, {part("C4+E4+G4")});
    AudioClip c4 = composed(120, {part("C4")}), e4 = composed(120, {part("E4")}),
              g4 = composed(120, {part("G4")});
    // All notes start at time 0, so the single clips are in phase with the chord and can be added
    // sample by sample.
    for (double t : {0.01, 0.123, 0.31}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(chord.sample(t), c4.sample(t) + e4.sample(t) + g4.sample(t), 1e-5);
    }
    // The volume is read when sampling, so changing it needs no new compose().
    chord.volume = 0.25f;
    EXPECT_NEAR(chord.sample(0.123), 0.25f * (c4.sample(0.123) + e4.sample(0.123) + g4.sample(0.123)), 1e-5);
}

TEST(AudioClipSample, NotesRiseDecayAndFadeOutWithoutAJump) {
    ClipPart p = part("A4 A4");
    p.attack = 0.01f;
    p.decay = 4;
    AudioClip c = composed(120, {p});
    // Scans at audio rate for the largest absolute value; a 0.01 s window holds more than four
    // periods of A4, enough to meet a crest.
    auto peak = [&](double from, double to) {
        float m = 0;
        for (double t = from; t < to; t += 1.0 / 44100) m = std::max(m, std::abs(c.sample(t)));
        return m;
    };
    // A linear rise reaches 0.002 / 0.01 = 0.2 of the part volume by then, below the quarter
    // allowed.
    EXPECT_LT(peak(0, 0.002), 0.5f * 0.25f) << "still rising";
    EXPECT_GT(peak(0.01, 0.02), peak(0.4, 0.41)) << "decays";
    // The first note's release overlaps the second's start; the last fades to nothing at the end.
    EXPECT_LT(peak(c.length - 0.003, c.length), 0.02f);
    float prev = c.sample(0), jump = 0;
    for (double t = 0; t < c.length; t += 1.0 / 44100) {
        jump = std::max(jump, std::abs(c.sample(t) - prev));
        prev = c.sample(t);
    }
    // A 440 Hz sine of amplitude 0.5 moves at most about 0.031 per sample, so the limit leaves
    // room for two overlapping notes.
    EXPECT_LT(jump, 0.1f) << "no click from a note starting or ending";
}

TEST(AudioClipData, AComposedRecordLoadsComposedAndBadNotesNameTheFileAndPath) {
    tbtest::BadDataFolder data(
        "tb_clips", {{"build.json", R"({"scenes": []})"},
                     {"records/tune.json",
                      R"({"type": "AudioClip", "tempo": 90, "parts": [{"notes": "C4 E4 G4", "step": 1}]})"},
                     {"records/bad.json", R"({"type": "AudioClip", "parts": [{"notes": "C4 Q4"}]})"}});
    auto tune = dataLibrary(data.engine).record<AudioClip>(data.engine, "records/tune.json");
    ASSERT_NE(tune, nullptr);
    EXPECT_EQ(tune->notes().size(), 3u);
    // Three one-beat steps at 90 beats per minute last 3 * 60 / 90 = 2 s; the tolerance covers the
    // final fade.
    EXPECT_NEAR(tune->length, 2.0f, 0.05f);
    std::string error = data.recordError("records/bad.json");
    EXPECT_NE(error.find("records/bad.json"), std::string::npos) << error;
    EXPECT_NE(error.find("/parts"), std::string::npos) << error;
    EXPECT_NE(error.find("\"Q4\""), std::string::npos) << error;
}

}  // namespace
}  // namespace tb
