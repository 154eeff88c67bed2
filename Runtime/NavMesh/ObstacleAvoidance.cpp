/*
 * Chooses an agent's velocity by scoring candidates and keeping the one with the lowest penalty. A
 * caller resets the query, adds circles and segments, then calls SampleVelocityAdaptive. That has
 * Prepare fill in the derived fields of each circle and segment and stores the params and inverse
 * values in the query, all of which ScoreSample reads, so this order matters.
 */
#include "Runtime/NavMesh/ObstacleAvoidance.h"

#include <cmath>

#include "Runtime/NavMesh/NavMeshGeometry.h"

namespace
{
constexpr float kPi = 3.14159265358979323846f;

float Cross2(const Vector3f& a, const Vector3f& b) { return a.x * b.z - a.z * b.x; }
float Length2D(const Vector3f& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

void Prepare(ObstacleAvoidanceQuery& q, const Vector3f& pos, const Vector3f& dvel)
{
    for (int i = 0; i < q.ncircles; ++i)
    {
        ObstacleCircle& c = q.circles[i];
        Vector3f dir = c.p - pos;
        // A circle centred on the agent gives no direction, so x is used to keep the division
        // below away from zero.
        if (SqrMagnitude(dir) < 0.00001f)
            dir.x = 1.0f;
        dir = dir / Magnitude(dir);
        c.dp = dir;
        const Vector3f dd = c.dvel - dvel;
        const float a = dd.x * dir.z - dd.z * dir.x;
        // The normal points to the side the circle's desired velocity drifts to relative to ours.
        // With dir (1, 0, 0) and dd (0, 0, 1), a is -1 and np is (0, 0, 1); near ties take this
        // same branch.
        c.np = a < 0.01f ? Vector3f(-dir.z, 0.0f, dir.x) : Vector3f(dir.z, 0.0f, -dir.x);
    }
    for (int i = 0; i < q.nsegments; ++i)
    {
        ObstacleSegment& s = q.segments[i];
        float t;
        s.touch = PointSegmentDistanceSquared2D(pos, s.p, s.q, t) < 0.0001f ? 1 : 0;
    }
}

float ScoreSample(const ObstacleAvoidanceQuery& q, const Vector3f& vc, const Vector3f& pos, float rad, const Vector3f& vel,
                  const Vector3f& dvel)
{
    const ObstacleAvoidanceParams& p = q.params;
    float tmin = p.horizTime;
    float side = 0.0f;
    for (int i = 0; i < q.ncircles; ++i)
    {
        const ObstacleCircle& c = q.circles[i];
        // With weight 1 this is the plain velocity relative to the circle; with 0.5 the circle's
        // velocity is averaged with the agent's current one, so each side takes on half of the
        // avoiding.
        const Vector3f vab = vc - (vel + (c.vel - vel) * c.weight);
        const float s0 = NavDot2D(c.dp, vab) * 0.5f + 0.5f, s1 = NavDot2D(c.np, vab) * 2.0f;
        float sideScore = s0 < s1 ? s0 : s1;
        sideScore = sideScore < 0.0f ? 0.0f : (sideScore > 1.0f ? 1.0f : sideScore);
        side += sideScore;
        const float vv = NavDot2D(vab, vab);
        if (vv < 0.0001f)
            continue;
        const Vector3f s = c.p - pos;
        const float r = rad + c.rad;
        const float cc = NavDot2D(s, s) - r * r;
        const float b = NavDot2D(vab, s);
        // Roots of this quadratic are the times when the gap equals r. For s (5, 0, 0), r 1 and
        // vab (2, 0, 0), vv is 4, cc 24, b 10 and d 4, so tlow is 2 s.
        const float d = b * b - vv * cc;
        if (d < 0.0f)
            continue;
        float tlow = (b - std::sqrt(d)) / vv;
        if (tlow < 0.0f)
            tlow = -tlow * 0.5f;
        if (tlow >= 0.0f && tlow < tmin)
            tmin = tlow;
    }
    if (q.ncircles > 0)
        side /= float(q.ncircles);
    float tseg = p.horizTime;
    for (int i = 0; i < q.nsegments; ++i)
    {
        const ObstacleSegment& seg = q.segments[i];
        if (seg.touch)
        {
            // A touched wall blocks only one side, so the order of its end points counts. From (0,
            // 0, 0) to (1, 0, 0), a candidate with z of 0 or more is blocked and a negative z is
            // free.
            if ((seg.q.z - seg.p.z) * vc.x - (seg.q.x - seg.p.x) * vc.z <= 0.0f)
            {
                tseg = 0.0f;
                break;
            }
            continue;
        }
        const Vector3f v = seg.q - seg.p, w = pos - seg.p;
        // Solves pos + vc * t = seg.p + v * u; den near zero means the two are parallel.
        const float den = Cross2(vc, v);
        if (std::fabs(den) < 1e-6f)
            continue;
        const float t = Cross2(v, w) / den;
        const float u = Cross2(vc, w) / den;
        if (t >= 0.0f && u >= 0.0f && u <= 1.0f && t < tseg)
            tseg = t;
    }
    // Doubling makes a wall half as urgent as an agent. At the default 2 s horizon, a clear
    // candidate has a time term of 1 / 1.1, an immediate hit 1 / 0.1.
    tmin = std::min(tmin, 2.0f * tseg);
    return p.weightDesVel * Length2D(vc - dvel) * q.invVmax + p.weightCurVel * Length2D(vc - vel) * q.invVmax +
           p.weightSide * side + p.weightToi * (1.0f / (0.1f + tmin * q.invHorizTime));
}
} // namespace

ObstacleAvoidanceParams DefaultAvoidanceParams()
{
    // The values go by position and must follow the field order of ObstacleAvoidanceParams.
    return {0.7f, 0.2f, 0.1f, 0.8f, 1.0f, 0.0f, 2.0f, 0, 7, 3, 3};
}

void ResetAvoidance(ObstacleAvoidanceQuery& query)
{
    query.ncircles = 0;
    query.nsegments = 0;
}

// Once the array is full further circles are dropped silently, so the ones added first win. dp and
// np stay unset until Prepare.
void AddAvoidanceCircle(ObstacleAvoidanceQuery& query, const Vector3f& position, float radius, float weight,
                        const Vector3f& velocity, const Vector3f& desiredVelocity)
{
    if (query.ncircles >= kMaxAvoidanceCircles)
        return;
    ObstacleCircle& c = query.circles[query.ncircles++];
    c.p = position;
    c.rad = radius;
    c.weight = weight;
    c.vel = velocity;
    c.dvel = desiredVelocity;
}

void AddAvoidanceSegment(ObstacleAvoidanceQuery& query, const Vector3f& start, const Vector3f& end)
{
    if (query.nsegments >= kMaxAvoidanceSegments)
        return;
    ObstacleSegment& s = query.segments[query.nsegments++];
    s.p = start;
    s.q = end;
    s.touch = 0;
}

int SampleVelocityAdaptive(ObstacleAvoidanceQuery& q, const Vector3f& pos, float rad, float vmax, const Vector3f& vel,
                           const Vector3f& dvel, Vector3f& nvel, const ObstacleAvoidanceParams& params)
{
    // With nothing to avoid, the desired velocity is returned as it is, not capped to vmax.
    if (q.ncircles == 0 && q.nsegments == 0)
    {
        nvel = dvel;
        return 0;
    }
    nvel = Vector3f(0.0f, 0.0f, 0.0f);
    if (vmax < 0.00001f)
        return 0;
    Prepare(q, pos, dvel);
    q.params = params;
    q.invHorizTime = 1.0f / params.horizTime;
    q.invVmax = 1.0f / vmax;

    // These clamps keep the pattern array below large enough: one centre plus at most 32 * 4
    // points.
    const int ndivs = std::max(1, std::min(int(params.adaptiveDivs), 32));
    const int nrings = std::max(1, std::min(int(params.adaptiveRings), 4));
    const float step = 2.0f * kPi / float(ndivs);
    const float angle0 = std::atan2(dvel.z, dvel.x);
    float pattern[(1 + 32 * 4) * 2];
    int npat = 0;
    pattern[npat * 2 + 0] = 0.0f;
    pattern[npat * 2 + 1] = 0.0f;
    ++npat;
    for (int j = 0; j < nrings; ++j)
    {
        // Rings run from the outside in, at radii 1, 2/3 and 1/3 for three rings, with odd rings
        // turned by half a step.
        const float r = float(nrings - j) / float(nrings);
        float a = angle0 + ((j & 1) ? step * 0.5f : 0.0f);
        for (int i = 0; i < ndivs; ++i)
        {
            pattern[npat * 2 + 0] = std::cos(a) * r;
            pattern[npat * 2 + 1] = std::sin(a) * r;
            ++npat;
            a += step;
        }
    }

    // For vmax 3.5, velBias 0.7 and a desired speed of 3.5, the centre lies at 2.45 and the radius
    // is 1.05, so the first ring point is the desired velocity itself. The slack in limit keeps
    // rounding from rejecting it.
    float cr = vmax * (1.0f - params.velBias);
    Vector3f res(dvel.x * params.velBias, 0.0f, dvel.z * params.velBias);
    const float limit = (vmax + 0.001f) * (vmax + 0.001f);
    int ns = 0;
    for (int k = 0; k < params.adaptiveDepth; ++k)
    {
        float minPenalty = 3.4028235e38f;
        Vector3f bvel(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < npat; ++i)
        {
            const Vector3f vcand(res.x + pattern[i * 2 + 0] * cr, 0.0f, res.z + pattern[i * 2 + 1] * cr);
            if (vcand.x * vcand.x + vcand.z * vcand.z > limit)
                continue;
            const float penalty = ScoreSample(q, vcand, pos, rad, vel, dvel);
            ++ns;
            if (penalty < minPenalty)
            {
                minPenalty = penalty;
                bvel = vcand;
            }
        }
        res = bvel;
        // Each pass searches around the last winner at half the radius, so 1.05 becomes 0.525.
        cr *= 0.5f;
    }
    nvel = Vector3f(res.x, 0.0f, res.z);
    return ns;
}
