// Recording run frames to a CSV file: the Record toggle asks for the file;
// while a live loop runs, every run frame taken becomes one line of it.
#pragma once

namespace ravor {

int CC_TOGGBTN_Record(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// Called where a run frame has been copied into the live variables: appends
// them as one line while a recording is on and the answer to the last
// request is in.
void RecordRunFrame();

// Ends a recording under way: the file closed, the toggle off, the count
// shown. Nothing without one.
void EndRecording();

}  // namespace ravor
