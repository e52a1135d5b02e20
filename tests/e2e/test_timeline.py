"""The timeline (Ctrl+D) of a branching project after Build, as a screen
reader meets it: one bar per result row, named with its channel and seconds,
each on the screen; clicking a bar chooses it and selects its channel's row
in the result list."""

from app import center, find, states
import harness

# (duration, start after, delay, active)
BRANCHING = [(4, 0, 2, True), (3, 1, 0, True), (10, 0, 0, True), (1, 1, 5, True), (2, 3, 1, True)]
BARS = ["Канал 1: 2–6 с", "Канал 3: 0–10 с", "Канал 2: 6–9 с", "Канал 4: 11–12 с", "Канал 5: 11–13 с"]
TITLE = "Временная диаграмма"


def timeline(session):
    project = harness.write_project(session.path("projects", "branching.lpt"), BRANCHING)
    app = session.launch([project])
    app.main_window()
    harness.wait_until(lambda: app.panel_text(0) == "branching.lpt", what="the project to load")
    app.key("ctrl+b")
    harness.wait_until(lambda: app.current_page() == "Результат", what="the result page in front")

    app.key("ctrl+d")
    window = app.window(TITLE, roles=("frame", "window", "dialog"))
    chart = harness.wait_until(lambda: find(window, "chart", TITLE), what="the chart in the timeline window")
    names = harness.wait_until(
        lambda: [chart.getChildAtIndex(i).name for i in range(chart.childCount)] == BARS and BARS,
        what=f"the bars {BARS}", timeout=5)
    assert names == BARS
    for index in range(chart.childCount):
        center(chart.getChildAtIndex(index))  # each bar has its place on the screen

    # Channel 4's bar is row 3 of the result list as well.
    bar = chart.getChildAtIndex(3)
    app.click(bar)
    harness.wait_until(lambda: "selected" in states(bar), what="the clicked bar chosen")
    harness.wait_until(lambda: "selected" in states(app.table_cell("Расписание", 3, 0)),
                       what="channel 4's row selected in the result list")

    app.close()
    assert app.wait_exit() == 0


if __name__ == "__main__":
    harness.run(timeline)
