// Questions and cancellation by target on an operation queue. An operation made for an object
// (one with a target, such as an invocation's operation) belongs to that object's work; an
// operation without a target is nobody's in particular.
#pragma once

class OperationQueue;

// True when every operation now in the queue has finished; an empty queue answers true.
bool allOperationsHaveFinished(const OperationQueue& queue);

// False as soon as an unfinished operation is found that has no target or whose target is
// this object; otherwise true.
bool allOperationsHaveFinishedWithTarget(const OperationQueue& queue, const void* target);

// Cancels every operation whose target is this object; others are left alone.
void cancelAllOperationsWithTarget(OperationQueue& queue, const void* target);

// Cancels the queue's waiting operations and waits (a few seconds at most) for its running ones
// as the application object goes. Work left running past it would draw with fonts and read
// pictures with plug-ins that the process is already tearing down. For queues that live as long
// as the process; without an application object this does nothing.
void stopQueueWithApplication(OperationQueue& queue);
