#pragma once

// The Game Center layer: the platform's requests on top of the game service, and the queue that brings
// every answer to the main thread (one answer a frame), where it reaches the managed platform.

void RegisterGameCenterInternalCalls();
// The frame's step: delivers the oldest queued answer.
void DeliverGameCenterAnswers();
// Empties the queue and forgets the achievement cache, the banner flag and the cached image.
void ResetGameCenterLayer();
// Answers waiting for the main thread.
int GetPendingGameCenterAnswers();
