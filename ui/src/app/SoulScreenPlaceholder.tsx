// Stands in for the "My Soul" screen until it lands: a way back to the practice.
export interface SoulScreenProps {
  onBack: () => void;
  onOpenPss4: () => void;
}

export function SoulScreen({ onBack }: SoulScreenProps) {
  return (
    <div className="pelune-soul">
      <button type="button" className="pelune-gear-btn" title="Back" onClick={onBack}>
        ←
      </button>
    </div>
  );
}
