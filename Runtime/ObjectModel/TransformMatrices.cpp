// The world-space face of Transform: world values, conversions, world setters and the matrix cache.

#include <cmath>
#include <cstring>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/VectorKernels.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
// Compared with the magnitude of a scale component in SafeInverse, but with a squared length in
// RotateAround, where it amounts to a length of about 0.0032.
constexpr float kScaleEpsilon = 0.00001f;
// Stale transforms handled without recursion in one matrix rebuild; when the buffer fills, the
// next one up goes through CalculateLocalToWorldMatrixRecursive.
constexpr int kChainCapacity = 31;

Quaternionf NormalizeSafe(const Quaternionf& q)
{
    float length = Magnitude(q);
    if (length < 0.00001f)
        return Quaternionf::identity();
    return q / length;
}

// The sign is kept (-2 gives -0.5). An axis flattened to zero comes back as 0, so inverse
// conversions lose that axis instead of spreading infinities.
float SafeInverse(float value) { return std::fabs(value) > kScaleEpsilon ? 1.0f / value : 0.0f; }

// Scaling columns equals multiplying by the diagonal scale matrix on the right, so the scale acts
// before the rotation already held in m.
void ScaleColumns(Matrix3x3f& m, const Vector3f& scale)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m.Get(r, c) *= scale[c];
}

Matrix3x3f Multiply(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f result = a;
    result *= b;
    return result;
}
} // namespace

// Scale bits accumulate, while the mirror bit toggles, because two mirrorings cancel. Parent 5
// (uniform, mirrored) with local 6 (non-uniform, mirrored) gives 3 after the first step, then 2.
// The result does not depend on the order of combining, so callers may fold from the bottom up or
// from the top down.
int Transform::CombineTransformType(int parentWorldType, int localType)
{
    int type = ((parentWorldType | localType) & ~kOddNegativeScaleTransform) |
               ((parentWorldType ^ localType) & kOddNegativeScaleTransform);
    // One non-uniform level makes the whole chain non-uniform, so the two scale bits never leave
    // here together.
    if (type & kNonUniformScaleTransform)
        type &= ~kUniformScaleTransform;
    return type;
}

// ----- world values -----

Vector3f Transform::GetPosition() const
{
    Vector3f position = m_LocalPosition;
    // The position starts in the father's space, so the transform's own rotation and scale play no
    // part. Each step applies one ancestor's scale, rotation and offset, in that order: local x 1
    // under an unrotated father with scale 2 at x 5 gives 7.
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
        position = RotateVectorByQuat(a->m_LocalRotation, Scale(position, a->m_LocalScale)) + a->m_LocalPosition;
    return position;
}

Quaternionf Transform::GetRotation() const
{
    Quaternionf rotation = m_LocalRotation;
    // Ancestors multiply on the left, since the rotation nearest the transform is applied first.
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
        rotation = a->m_LocalRotation * rotation;
    return rotation;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    GetPositionRotationAndType(position, rotation);
}

int Transform::GetPositionRotationAndType(Vector3f& position, Quaternionf& rotation) const
{
    position = m_LocalPosition;
    rotation = m_LocalRotation;
    int type = m_LocalType;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        position = RotateVectorByQuat(a->m_LocalRotation, Scale(position, a->m_LocalScale)) + a->m_LocalPosition;
        rotation = a->m_LocalRotation * rotation;
        type = CombineTransformType(a->m_LocalType, type);
    }
    return type;
}

// Recurses to the root, with the father's matrix on the left. Shear appears when a rotated child
// sits under a non-uniformly scaled father, which is why the result is a matrix and not a scale
// vector.
Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    Matrix3x3f local;
    QuaternionToMatrix(m_LocalRotation, local);
    ScaleColumns(local, m_LocalScale);
    if (const Transform* father = GetParent())
        return Multiply(father->GetWorldRotationAndScale(), local);
    return local;
}

// Taking the pure world rotation off the left leaves scale and shear. The conjugate serves as the
// inverse, which holds for unit quaternions.
Matrix3x3f Transform::GetWorldScale() const
{
    Matrix3x3f inverseRotation;
    QuaternionToMatrix(Conjugate(GetRotation()), inverseRotation);
    return Multiply(inverseRotation, GetWorldRotationAndScale());
}

Vector3f Transform::GetWorldScaleLossy() const
{
    Matrix3x3f scale = GetWorldScale();
    return Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
}

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    Vector3f result = point;
    // Starts at the transform itself, not at its father, because the point lies in this
    // transform's own space; for a zero point the result equals GetPosition.
    for (const Transform* t = this; t != nullptr; t = t->GetParent())
        result = RotateVectorByQuat(t->m_LocalRotation, Scale(result, t->m_LocalScale)) + t->m_LocalPosition;
    return result;
}

// Undoes TransformPoint in reverse: the father's chain first, then this position, rotation and
// scale. With an unrotated root at x 5 with scale 2, world x 7 becomes 2 and then 1.
Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    Vector3f result = point;
    if (const Transform* father = GetParent())
        result = father->InverseTransformPoint(point);
    result = RotateVectorByQuat(Conjugate(m_LocalRotation), result - m_LocalPosition);
    // The stored type decides whether the scale is undone, so it must be kept in step with
    // m_LocalScale; TransformPoint applies the scale without looking at the type.
    if (m_LocalType != kNoScaleTransform)
        result = Vector3f(result.x * SafeInverse(m_LocalScale.x), result.y * SafeInverse(m_LocalScale.y),
                          result.z * SafeInverse(m_LocalScale.z));
    return result;
}

// Rotation alone is applied, so scale and position have no effect and a unit direction keeps its
// length.
Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(GetRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(Conjugate(GetRotation()), direction);
}

Vector3f Transform::CalculatePositionWithLocalOffset(const Vector3f& worldPoint, const Vector3f& localOffset) const
{
    // The difference between the transform's position and its offset point stays the same while it
    // only moves. At x 5 with scale 2, offset 1 lands on 7; to reach 10 the transform must be at
    // 10 - 7 + 5 = 8.
    return worldPoint - TransformPoint(localOffset) + GetPosition();
}

// ----- world setters -----

void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    // Only the local value is written. The cache flag stays as it was, so a caller must have the
    // caches invalidated afterwards, or CalculateLocalToWorldMatrix keeps returning the earlier
    // matrix here and below.
    const Transform* father = GetParent();
    m_LocalPosition = father != nullptr ? father->InverseTransformPoint(position) : position;
}

void Transform::SetPosition(const Vector3f& position)
{
    SetPositionWithoutNotification(position);
    // Sent even when the position has not changed; SetPositionRotationAndLocalScale is the setter
    // that compares first.
    SendTransformChanged(kPositionChanged);
}

void Transform::SetPositionWithLocalOffset(const Vector3f& worldPoint, const Vector3f& localOffset)
{
    SetPosition(CalculatePositionWithLocalOffset(worldPoint, localOffset));
}

void Transform::SetRotationWithoutNotification(const Quaternionf& rotation)
{
    const Transform* father = GetParent();
    // World rotation is father times local, so the father's inverse goes on the left. The product
    // is stored without normalising; callers that need unit length do that themselves.
    m_LocalRotation = father != nullptr ? Conjugate(father->GetRotation()) * rotation : rotation;
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    SetRotationWithoutNotification(rotation);
    // Normalised after the conversion, so rounding gathered along the father chain goes too, and
    // before the notice, so listeners read the final value.
    m_LocalRotation = NormalizeSafe(m_LocalRotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetRotationUnnormalized(const Quaternionf& rotation)
{
    SetRotationWithoutNotification(rotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    // The two writes are independent: both conversions read only the father's chain, never this
    // transform's own rotation or position.
    SetPositionWithoutNotification(position);
    SetRotationWithoutNotification(rotation);
    m_LocalRotation = NormalizeSafe(m_LocalRotation);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationWithoutNotification(position, rotation);
    SendTransformChanged(kPositionChanged | kRotationChanged);
}

// The three writes of an object that moves every frame, told once: a listener sees the same values
// and the union of the bits, as after the three setters one after another. A part that comes out as
// the value already held (bit for bit) is not written or told, so an object at rest sends nothing.
void Transform::SetPositionRotationAndLocalScale(const Vector3f* position, const Quaternionf* rotation,
                                                 const Vector3f* localScale)
{
    int bits = 0;
    // Local scale needs no conversion, so a call that gives only a scale does not look up the
    // father.
    const Transform* father = position != nullptr || rotation != nullptr ? GetParent() : nullptr;
    if (position != nullptr)
    {
        const Vector3f local = father != nullptr ? father->InverseTransformPoint(*position) : *position;
        // A comparison of bytes, not of numbers: 0.0 against -0.0 counts as a change.
        if (std::memcmp(&local, &m_LocalPosition, sizeof local) != 0)
        {
            m_LocalPosition = local;
            bits |= kPositionChanged;
        }
    }
    if (rotation != nullptr)
    {
        // Normalised before the comparison, because the held value is normally in that form; an
        // input of another length would otherwise look like a change on each call. A quaternion
        // and its negation describe the same rotation but still compare as different.
        const Quaternionf local =
            NormalizeSafe(father != nullptr ? Conjugate(father->GetRotation()) * *rotation : *rotation);
        if (std::memcmp(&local, &m_LocalRotation, sizeof local) != 0)
        {
            m_LocalRotation = local;
            bits |= kRotationChanged;
        }
    }
    if (localScale != nullptr && std::memcmp(localScale, &m_LocalScale, sizeof m_LocalScale) != 0)
    {
        m_LocalScale = *localScale;
        // Must precede the notice: the matrix and inverse paths choose by the type whether to read
        // the scale at all.
        RecalculateTransformType();
        bits |= kPositionRotationScale;
    }
    if (bits != 0)
        SendTransformChanged(bits);
}

void Transform::SetWorldRotationAndScale(const Matrix3x3f& m)
{
    // The own scale has to be 1 before the next line reads the world matrix, so that the matrix
    // holds the ancestors and the own rotation only. Its inverse times m is what the local scale
    // must supply: under an unrotated father with scale 2, a diagonal of 6 gives 3. Off-diagonal
    // parts are dropped, and the local rotation is not changed.
    m_LocalScale = Vector3f::one;
    Matrix3x3f inverse = GetWorldRotationAndScale();
    inverse.Invert();
    inverse *= m;
    m_LocalScale = Vector3f(inverse.Get(0, 0), inverse.Get(1, 1), inverse.Get(2, 2));
    RecalculateTransformType();
}

void Transform::RotateAround(const Vector3f& axis, float angleRadians)
{
    Vector3f localAxis = InverseTransformDirection(axis);
    // An axis too short to normalise leaves the rotation alone and sends nothing.
    if (SqrMagnitude(localAxis) <= kScaleEpsilon)
        return;
    localAxis = Normalize(localAxis);
    // Quaternions take the half angle: a quarter turn of 1.5708 gives a sine and cosine of about
    // 0.7071 each.
    float half = angleRadians * 0.5f;
    float s = std::sin(half);
    Quaternionf q(localAxis.x * s, localAxis.y * s, localAxis.z * s, std::cos(half));
    // The axis was brought into the transform's own space, so the turn goes on the right; on the
    // left it would act in the father's space.
    m_LocalRotation = NormalizeSafe(m_LocalRotation * q);
    SendTransformChanged(kRotationChanged);
}

// ----- matrices -----

int Transform::GetLocalMatrix(Matrix4x4f& out) const
{
    if (m_LocalType == kNoScaleTransform)
        out.SetTR(m_LocalPosition, m_LocalRotation);
    else
        out.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    return m_LocalType;
}

int Transform::CalculateLocalToWorldMatrix(Matrix4x4f& out)
{
    // A set flag is trusted without looking at the ancestors, so a change to a transform must
    // clear the flag on all its descendants as well.
    if (m_HasCachedMatrix)
    {
        CopyMatrix4x4SSE2(&m_CachedWorldMatrix, &out);
        return m_CachedWorldType;
    }

    // The stale chain, bottom up; a fixed buffer, so ordinary hierarchies neither allocate nor recurse.
    Transform* chain[kChainCapacity];
    int count = 0;
    Transform* above = this;
    // Ends in one of three ways: past the root (null), at an ancestor with a cached matrix, or
    // with the buffer full at a transform that is still stale.
    while (above != nullptr && !above->m_HasCachedMatrix && count < kChainCapacity)
    {
        chain[count++] = above;
        above = above->GetParent();
    }

    const Matrix4x4f* parentMatrix = nullptr;
    int parentType = 0;
    // Declared outside the branch because parentMatrix may point to it during the loop below.
    Matrix4x4f aboveMatrix;
    if (above != nullptr)
    {
        if (above->m_HasCachedMatrix)
        {
            parentMatrix = &above->m_CachedWorldMatrix;
            parentType = above->m_CachedWorldType;
        }
        else
        {
            // Reached only with a full buffer. In a chain of 40 stale transforms, 31 are in the
            // buffer and the 32nd is computed here over its 8 ancestors, which stay stale
            // themselves.
            parentType = above->CalculateLocalToWorldMatrixRecursive(aboveMatrix);
            parentMatrix = &aboveMatrix;
        }
    }

    // Runs from the highest stale transform down to this one, so each finds its father's finished
    // matrix and type. All of them end up cached, which makes later calls on siblings short.
    for (int i = count - 1; i >= 0; --i)
    {
        Transform* t = chain[i];
        Matrix4x4f local;
        int type = t->GetLocalMatrix(local);
        if (parentMatrix != nullptr)
        {
            MultiplyMatrices4x4SSE2(parentMatrix, &local, &t->m_CachedWorldMatrix);
            type = CombineTransformType(parentType, type);
        }
        else
        {
            CopyMatrix4x4SSE2(&local, &t->m_CachedWorldMatrix);
            type = CombineTransformType(0, type);
        }
        t->m_CachedWorldType = uint8_t(type);
        t->m_HasCachedMatrix = true;
        parentMatrix = &t->m_CachedWorldMatrix;
        parentType = type;
    }
    // This transform was stale on entry and so is chain[0]; the last pass has just filled its
    // cache.
    CopyMatrix4x4SSE2(&m_CachedWorldMatrix, &out);
    return m_CachedWorldType;
}

int Transform::CalculateLocalToWorldMatrixRecursive(Matrix4x4f& out)
{
    if (m_HasCachedMatrix)
    {
        CopyMatrix4x4SSE2(&m_CachedWorldMatrix, &out);
        return m_CachedWorldType;
    }
    // Despite the name this is a loop: out gathers the product from the bottom up, each ancestor
    // multiplied on the left. Only this transform's cache is filled.
    int type = GetLocalMatrix(out);
    for (Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        Matrix4x4f product;
        // A cached ancestor already includes everything above it, so the walk ends here.
        if (a->m_HasCachedMatrix)
        {
            MultiplyMatrices4x4SSE2(&a->m_CachedWorldMatrix, &out, &product);
            CopyMatrix4x4SSE2(&product, &out);
            type = CombineTransformType(a->m_CachedWorldType, type);
            break;
        }
        Matrix4x4f local;
        int localType = a->GetLocalMatrix(local);
        MultiplyMatrices4x4SSE2(&local, &out, &product);
        CopyMatrix4x4SSE2(&product, &out);
        type = CombineTransformType(localType, type);
    }
    CopyMatrix4x4SSE2(&out, &m_CachedWorldMatrix);
    m_CachedWorldType = uint8_t(type);
    m_HasCachedMatrix = true;
    return type;
}

Matrix4x4f Transform::GetLocalToWorldMatrix()
{
    Matrix4x4f out;
    CalculateLocalToWorldMatrix(out);
    return out;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f out;
    out.SetTRInverse(m_LocalPosition, m_LocalRotation);
    if (m_LocalType != kNoScaleTransform)
    {
        Matrix4x4f inverseScale;
        // The inverse of rotation-translation times scale has the inverse scale on the left. An
        // axis scaled to about zero yields a row of zeros.
        inverseScale.SetScale(Vector3f(SafeInverse(m_LocalScale.x), SafeInverse(m_LocalScale.y),
                                       SafeInverse(m_LocalScale.z)));
        Matrix4x4f product;
        MultiplyMatrices4x4SSE2(&inverseScale, &out, &product);
        out = product;
    }
    if (const Transform* father = GetParent())
    {
        Matrix4x4f fatherInverse = father->GetWorldToLocalMatrix();
        Matrix4x4f product;
        // The inverse of father times local is local inverse times father inverse, hence the
        // father on the right.
        MultiplyMatrices4x4SSE2(&out, &fatherInverse, &product);
        out = product;
    }
    return out;
}

// Leaves scale out of the axes only: the position still comes from the full walk, so ancestors'
// scales do move it.
Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f out;
    out.SetTR(position, rotation);
    return out;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f out;
    out.SetTRInverse(position, rotation);
    return out;
}

int Transform::GetWorldScaleMatrix(Matrix4x4f& out)
{
    Matrix4x4f world;
    int type = CalculateLocalToWorldMatrix(world);
    if (type & (kUniformScaleTransform | kNonUniformScaleTransform))
    {
        Matrix4x4f inverse = GetWorldToLocalMatrixNoScale();
        MultiplyMatrices4x4SSE2(&inverse, &world, &out);
        // Both matrices share the same world position, so the translation should cancel; clearing
        // it removes the rounding left over.
        out.Get(0, 3) = 0.0f;
        out.Get(1, 3) = 0.0f;
        out.Get(2, 3) = 0.0f;
    }
    else
        out.SetIdentity();
    return type;
}

int Transform::CalculateSplitWorldMatrices(Matrix4x4f& world, Matrix4x4f& scale, float& uniformScale) const
{
    int type = GetLocalMatrix(world);
    // The product of the x scales stands for the whole scale only while every level is uniform: 2
    // under 3 gives 6.
    uniformScale = m_LocalScale.x;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        Matrix4x4f local;
        Matrix4x4f product;
        int localType = a->GetLocalMatrix(local);
        MultiplyMatrices4x4SSE2(&local, &world, &product);
        world = product;
        uniformScale *= a->m_LocalScale.x;
        type = CombineTransformType(localType, type);
    }
    if (type & kNonUniformScaleTransform)
    {
        // Copied before world is replaced, since the scale part is computed from the full matrix.
        Matrix4x4f full = world;
        world = GetLocalToWorldMatrixNoScale();
        Matrix4x4f inverse = GetWorldToLocalMatrixNoScale();
        MultiplyMatrices4x4SSE2(&inverse, &full, &scale);
        scale.Get(0, 3) = 0.0f;
        scale.Get(1, 3) = 0.0f;
        scale.Get(2, 3) = 0.0f;
        // The scale matrix now carries all the scaling, so the factor is neutral. In the other
        // branch world keeps its scale and the factor reports it.
        uniformScale = 1.0f;
    }
    else
        scale.SetIdentity();
    return type;
}
