/*
 * Passes interleaved stereo samples from one thread to another under a single mutex, two floats to
 * a frame, dropping the oldest when full.
 */
#include "recorder/capturesource.h"

#include <QMutexLocker>

#include <utility>

namespace ovalis::recorder {

void FrameQueue::push(const float* frames, qint64 count) {
    QMutexLocker lock(&m_lock);
    m_frames.insert(m_frames.end(), frames, frames + 2 * count);
    const auto most = std::size_t(2 * kMostFrames);
    if (m_frames.size() > most) {
        // The bound is 882000 floats: a buffer of 882100 loses its first 100, counted as 50
        // frames.
        m_dropped += qint64(m_frames.size() - most) / 2;
        m_frames.erase(m_frames.begin(), m_frames.end() - std::ptrdiff_t(most));
    }
}

std::vector<float> FrameQueue::take() {
    std::vector<float> out;
    QMutexLocker lock(&m_lock);
    out.swap(m_frames);
    return out;
}

qint64 FrameQueue::takeDropped() {
    QMutexLocker lock(&m_lock);
    return std::exchange(m_dropped, 0);
}

} // namespace ovalis::recorder
